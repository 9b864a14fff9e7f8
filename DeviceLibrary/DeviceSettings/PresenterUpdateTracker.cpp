/*
 * Stores the Unix time and the 32-bit millisecond tick of the latest stampUpdate under one mutex,
 * and returns each of them separately on request.
 */
#include "DeviceLibrary/DeviceSettings/PresenterUpdateTracker.h"

#include "DeviceLibrary/Support/MXLock.h"
#include "Platform/Clock.h"

void TPresenterUpdateTracker::stampUpdate() {
    plat::IClock& clock = plat::clock();
    TMXLock lock(m_mutex);
    m_time = clock.nowUnix();
    m_tick = clock.tickMs32();
}

int64_t TPresenterUpdateTracker::lastUpdateTime() const {
    return locked(m_mutex, [&] { return m_time; });
}

uint32_t TPresenterUpdateTracker::lastUpdateTick() const {
    return locked(m_mutex, [&] { return m_tick; });
}
