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
    // Defaults and ini keys: the value list in the source.
    int32_t AccelTimerMS{};
    bool AccelUpdates{};
    int32_t GyroTimer{};
    bool GyroUpdates{};
    bool ContinuousMode{};
    int32_t AccelTicks{};
    int32_t GyroTicks{};
    int32_t SystemInfoCount{};
    int32_t TickCount{};

private:
    template <class Self, class Op> static void forEachValue(Self& self, Op&& op);

    mutable TMutex m_mutex;
};
