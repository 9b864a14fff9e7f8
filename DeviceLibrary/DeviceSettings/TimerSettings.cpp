/*
 * Keeps the polling periods as counts of poll ticks. vSetTimers turns the millisecond and second
 * periods into AccelTicks and GyroTicks, the poll advances TickCount, and the due checks fire when
 * TickCount is a multiple of a period. Defaults and ini traffic share the forEachValue list, as in
 * the testing settings.
 */
#include "DeviceLibrary/DeviceSettings/TimerSettings.h"

#include <algorithm>
#include <cstdint>

#include "DeviceLibrary/DeviceSettings/SettingsKeys.h"
#include "DeviceLibrary/Support/MXLock.h"
#include "Platform/IniFile.h"

namespace {

// The gyro period comes unchecked from the ini: keep its products in 32 bits.
int32_t saturated(int64_t v) {
    // For example, a GyroTimer of 3,000,000 seconds gives 3,000,000,000 ms, which comes back as
    // INT32_MAX.
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

} // namespace

TTimerSettings::TTimerSettings() {
    vSetDefaults();
}

template <class Self, class Op> void TTimerSettings::forEachValue(Self& self, Op&& op) {
    using namespace settings_keys;
    // AccelTimerMS carries a range from ACCEL_TIMER_LOW to ACCEL_TIMER_HIGH; the other keyed
    // values carry none.
    op(TKey{"Timers", "AccelTimerMS"}, self.AccelTimerMS, 5, TRange{ACCEL_TIMER_LOW, ACCEL_TIMER_HIGH});
    op(NO_KEY, self.AccelUpdates, false);
    op(TKey{"Timers", "GyroTimer"}, self.GyroTimer, 75);
    op(NO_KEY, self.GyroUpdates, false);
    op(NO_KEY, self.ContinuousMode, false);
    op(NO_KEY, self.AccelTicks, 0);
    op(NO_KEY, self.GyroTicks, 0);
    op(TKey{"Timers", "SystemInfoCount"}, self.SystemInfoCount, SYSTEM_INFO_COUNT);
    op(NO_KEY, self.TickCount, 0);
}

void TTimerSettings::vSetDefaults() {
    TMXLock lock(m_mutex);
    forEachValue(*this, settings_keys::TSetDefaults{});
}

void TTimerSettings::vSaveIni(plat::IniFile& ini) {
    TMXLock lock(m_mutex);
    plat::IniFile::Batch batch(ini);
    forEachValue(*this, settings_keys::TWriteIni{ini});
    batch.commit();
}

void TTimerSettings::vLoadIni(const plat::IniFile& ini) {
    TMXLock lock(m_mutex);
    const plat::IniFile::Batch batch(ini);
    forEachValue(*this, settings_keys::TReadIni{ini});
    // Written for the record only: the period of the system-information
    // requests is fixed.
    SystemInfoCount = SYSTEM_INFO_COUNT;
}

void TTimerSettings::vSetTimers(int32_t accelMs, bool accelUpdates, int32_t gyroSeconds, bool gyroUpdates,
                                bool continuousMode) {
    TMXLock lock(m_mutex);
    // The stored period is raised to at least 300 ms, but AccelTicks below is worked out from the
    // raw accelMs.
    AccelTimerMS = std::max(accelMs, ACCEL_TIMER_LOW);
    AccelUpdates = accelUpdates;
    GyroTimer = gyroSeconds;
    GyroUpdates = gyroUpdates;
    ContinuousMode = continuousMode;
    // Ticks of the 100 ms poll, kept within 3 to 100. For example, 250 ms gives 2, raised to 3;
    // 1500 ms gives 15; 20000 ms gives 200, cut to 100. The value is zero when updates are off.
    AccelTicks = accelUpdates ? std::clamp(accelMs / 100, 3, 100) : 0;
    // Seconds become 100 ms ticks: 75 s gives 75 * 1000 / 100 = 750. The value is zero in
    // continuous mode or with gyro updates off.
    GyroTicks = (gyroUpdates && !continuousMode) ? saturated(int64_t(GyroTimer) * 1000 / 100) : 0;
}

void TTimerSettings::vStopAccelUpdates() {
    // The current values are passed back, so only AccelUpdates changes; AccelTicks drops to 0 and
    // GyroTicks is worked out again.
    locked(m_mutex, [&] { vSetTimers(AccelTimerMS, false, GyroTimer, GyroUpdates, ContinuousMode); });
}

bool TTimerSettings::bAccelUpdateDue() const {
    // A zero period means off, and the check also keeps the modulo from dividing by zero.
    return locked(m_mutex, [&] { return AccelTicks != 0 && TickCount % AccelTicks == 0; });
}

bool TTimerSettings::bSystemInfoDue() const {
    return locked(m_mutex, [&] { return SystemInfoCount != 0 && TickCount % SystemInfoCount == 0; });
}

int32_t TTimerSettings::iGetGyroTimerMs() const {
    return locked(m_mutex, [&] { return saturated(int64_t(GyroTimer) * 1000); });
}
