#include "DeviceLibrary/DeviceSettings/TimerSettings.h"

#include <algorithm>
#include <cstdint>

#include "DeviceLibrary/Support/MXLock.h"
#include "Platform/IniFile.h"

namespace {

// The gyro period comes unchecked from the ini: keep its products in 32 bits.
int32_t saturated(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

} // namespace

TTimerSettings::TTimerSettings() {
    vSetDefaults();
}

void TTimerSettings::vSetDefaults() {
    TMXLock lock(m_mutex);
    AccelTimerMS = 5;
    AccelUpdates = false;
    GyroTimer = 75;
    GyroUpdates = false;
    ContinuousMode = false;
    AccelTicks = 0;
    GyroTicks = 0;
    SystemInfoCount = SYSTEM_INFO_COUNT;
    TickCount = 0;
}

void TTimerSettings::vSaveIni(plat::IniFile& ini) {
    TMXLock lock(m_mutex);
    ini.writeInteger("Timers", "AccelTimerMS", AccelTimerMS);
    ini.writeInteger("Timers", "GyroTimer", GyroTimer);
    ini.writeInteger("Timers", "SystemInfoCount", SystemInfoCount);
}

void TTimerSettings::vLoadIni(const plat::IniFile& ini) {
    TMXLock lock(m_mutex);
    AccelTimerMS = ini.readInteger("Timers", "AccelTimerMS", AccelTimerMS);
    GyroTimer = ini.readInteger("Timers", "GyroTimer", GyroTimer);
    SystemInfoCount = ini.readInteger("Timers", "SystemInfoCount", SystemInfoCount);
    AccelTimerMS = std::clamp(AccelTimerMS, ACCEL_TIMER_LOW, ACCEL_TIMER_HIGH);
    SystemInfoCount = SYSTEM_INFO_COUNT;
}

void TTimerSettings::vSetTimers(int32_t accelMs, bool accelUpdates, int32_t gyroSeconds, bool gyroUpdates,
                                bool continuousMode) {
    TMXLock lock(m_mutex);
    AccelTimerMS = std::max(accelMs, ACCEL_TIMER_LOW);
    AccelUpdates = accelUpdates;
    GyroTimer = gyroSeconds;
    GyroUpdates = gyroUpdates;
    ContinuousMode = continuousMode;
    AccelTicks = accelUpdates ? std::clamp(accelMs / 100, 3, 100) : 0;
    GyroTicks = (gyroUpdates && !continuousMode) ? saturated(int64_t(GyroTimer) * 1000 / 100) : 0;
}

void TTimerSettings::vStopAccelUpdates() {
    TMXLock lock(m_mutex);
    vSetTimers(AccelTimerMS, false, GyroTimer, GyroUpdates, ContinuousMode);
}

bool TTimerSettings::bAccelUpdateDue() const {
    TMXLock lock(m_mutex);
    return AccelTicks != 0 && TickCount % AccelTicks == 0;
}

bool TTimerSettings::bSystemInfoDue() const {
    TMXLock lock(m_mutex);
    return SystemInfoCount != 0 && TickCount % SystemInfoCount == 0;
}

int32_t TTimerSettings::iGetGyroTimerMs() const {
    TMXLock lock(m_mutex);
    return saturated(int64_t(GyroTimer) * 1000);
}
