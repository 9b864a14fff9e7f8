/*
 * Records when the survey data last changed, as Unix seconds and a tick count, together with a
 * changed flag. One owned mutex guards every write and every read of these three fields.
 */
#include "DeviceLibrary/SurveyData/DataChangeTracker.h"

#include "DeviceLibrary/Support/MXLock.h"
#include "Platform/Clock.h"
#include "Platform/Mutex.h"

TDataChangeTracker::TDataChangeTracker() : m_mutex(std::make_unique<TMutex>()) {}

TDataChangeTracker::~TDataChangeTracker() = default;

void TDataChangeTracker::vSetChanged() {
    TMXLock lock(*m_mutex);
    m_changeTime = static_cast<int32_t>(plat::clock().nowUnix());
    m_changeTick = plat::GetTickCount();
    m_changed = true;
}

int32_t TDataChangeTracker::iGetChangeTime() const {
    return locked(*m_mutex, [&] { return m_changeTime; });
}

uint32_t TDataChangeTracker::iGetChangeTick() const {
    return locked(*m_mutex, [&] { return m_changeTick; });
}

bool TDataChangeTracker::bIsChanged() const {
    return locked(*m_mutex, [&] { return m_changed; });
}
