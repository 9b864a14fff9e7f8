/*
 * Keeps the read and send statistics of the link under one mutex. A read is opened by
 * vSetDeadline, which zeroes the completion tick. It is closed by vReadSucceeded or vReadFailed,
 * which stamp the completion and move the deadline so that bCompletedInTime can tell the two
 * outcomes apart.
 */
#include "DeviceLibrary/Connections/ConnectionTracker.h"

#include "DeviceLibrary/Support/MXLock.h"
#include "Platform/Clock.h"
#include "Platform/Text.h"

void TConnectionTracker::vSetDeadline(uint32_t tick) {
    TMXLock lock(m_trackerMutex);
    m_completionTick = 0;
    m_deadlineTick = tick;
}

void TConnectionTracker::vReadFailed() {
    TMXLock lock(m_trackerMutex);
    ++m_failures;
    ++m_consecutiveFailures;
    m_consecutiveSuccesses = 0;
    const uint32_t now = plat::GetTickCount();
    m_deadlineTick = now;
    m_completionTick = now;
}

void TConnectionTracker::vReadSucceeded() {
    TMXLock lock(m_trackerMutex);
    ++m_successes;
    ++m_consecutiveSuccesses;
    m_consecutiveFailures = 0;
    const uint32_t now = plat::GetTickCount();
    m_completionTick = now;
    // A deadline one tick after completion makes bCompletedInTime true; vReadFailed leaves the two
    // equal, so it yields false.
    m_deadlineTick = now + 1;
}

void TConnectionTracker::vMarkActivity() {
    TMXLock lock(m_trackerMutex);
    m_lastActivityTick = plat::GetTickCount();
    m_bHasActivity = true;
}

void TConnectionTracker::vResetCounters() {
    TMXLock lock(m_trackerMutex);
    m_successes = m_failures = m_consecutiveFailures = m_consecutiveSuccesses = 0;
    m_lastActivityTick = m_deadlineTick = m_completionTick = 0;
    m_bHasActivity = false;
}

bool TConnectionTracker::bIsReadPending() {
    return locked(m_trackerMutex, [&] { return m_completionTick == 0 && m_deadlineTick != 0; });
}

double TConnectionTracker::dGetSecondsLeft() {
    TMXLock lock(m_trackerMutex);
    // The difference is cast to signed so that a passed deadline gives zero. Deadline 1500 and now
    // 1000 give 0.5 s, while now 1600 gives -100 and so 0.0.
    const int32_t left = static_cast<int32_t>(m_deadlineTick - plat::GetTickCount());
    return left > 0 ? left / 1000.0 : 0.0;
}

std::string TConnectionTracker::sGetSecondsLeft() {
    return plat::floatToStrFixed(dGetSecondsLeft(), 3, 1);
}

bool TConnectionTracker::bCompletedInTime() {
    return locked(m_trackerMutex,
                  [&] { return static_cast<int32_t>(m_deadlineTick - m_completionTick) > 0; });
}

uint32_t TConnectionTracker::iGetMsSinceCompletion() {
    return locked(m_trackerMutex, [&] { return plat::GetTickCount() - m_completionTick; });
}

bool TConnectionTracker::bIsRecoverable() {
    return locked(m_trackerMutex, [&] {
        // With 3 successes, 2 consecutive failures still pass and 3 do not; from 5 successes up,
        // the cap of 5 decides.
        return m_successes > 0 && m_consecutiveFailures < m_successes && m_consecutiveFailures < 5;
    });
}

uint32_t TConnectionTracker::iGetMsSinceActivity() {
    TMXLock lock(m_trackerMutex);
    if (!m_bHasActivity)
        return 99999;
    return plat::GetTickCount() - m_lastActivityTick;
}

uint32_t TConnectionTracker::iGetSuccesses() {
    return locked(m_trackerMutex, [&] { return m_successes; });
}

uint32_t TConnectionTracker::iGetFailures() {
    return locked(m_trackerMutex, [&] { return m_failures; });
}
