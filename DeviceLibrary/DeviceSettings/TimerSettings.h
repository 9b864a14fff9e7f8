#pragma once
// Periods at which the tool poll (a 100 ms timer on the GUI thread) asks
// for system information and accelerometer updates, and the tick counter
// the poll advances. Read by the tool thread too.

#include <cstdint>

#include "Platform/Mutex.h"

namespace plat {
class IniFile;
}

class TTimerSettings {
public:
    static constexpr int32_t ACCEL_TIMER_LOW = 300;
    static constexpr int32_t ACCEL_TIMER_HIGH = 10000;
    static constexpr int32_t SYSTEM_INFO_COUNT = 3000;

    TTimerSettings();
    TTimerSettings(const TTimerSettings&) = delete;
    TTimerSettings& operator=(const TTimerSettings&) = delete;

    void vSetDefaults();
    void vSaveIni(plat::IniFile& ini);
    void vLoadIni(const plat::IniFile& ini);
    void vSetTimers(int32_t accelMs, bool accelUpdates, int32_t gyroSeconds, bool gyroUpdates,
                    bool continuousMode);
    void vStopAccelUpdates();
    bool bAccelUpdateDue() const;
    bool bSystemInfoDue() const;
    int32_t iGetGyroTimerMs() const;

    TMutex& GetMutex() const { return m_mutex; }

    // Readers and the tool poll take GetMutex() while they use these.
    int32_t AccelTimerMS = 5;
    bool AccelUpdates = false;
    int32_t GyroTimer = 75;
    bool GyroUpdates = false;
    bool ContinuousMode = false;
    int32_t AccelTicks = 0;
    int32_t GyroTicks = 0;
    int32_t SystemInfoCount = SYSTEM_INFO_COUNT;
    int32_t TickCount = 0;

private:
    mutable TMutex m_mutex;
};
