#pragma once
// Statistics of the link: read successes and failures, the deadline and
// completion of the current read, the time of the last send, and whether the
// link is still worth using. Ticks are the 32-bit millisecond tick count of
// plat::clock(); every comparison is made on elapsed (wrapping) differences,
// so a read that spans the wrap of the counter is judged right.
// Thread-safe: every operation holds the tracker's mutex.

#include <cstdint>
#include <string>

#include "Platform/Mutex.h"

class TConnectionTracker {
public:
    TConnectionTracker() = default;
    virtual ~TConnectionTracker() = default;

    /// A read begins: completion 0, deadline = tick.
    void vSetDeadline(uint32_t tick);
    void vReadFailed();
    void vReadSucceeded();
    /// Last activity = now; every send calls it.
    void vMarkActivity();
    void vResetCounters();

    bool bIsReadPending();
    double dGetSecondsLeft();
    /// The seconds left as fixed text with 1 decimal ("12.3", "0.0").
    std::string sGetSecondsLeft();
    bool bCompletedInTime();
    uint32_t iGetMsSinceCompletion();
    /// Successes > 0, consecutive failures below the successes and below 5.
    bool bIsRecoverable();
    /// ms since the last send; 99999 while there has been none.
    uint32_t iGetMsSinceActivity();

    uint32_t iGetSuccesses();
    uint32_t iGetFailures();

private:
    TMutex m_trackerMutex;
    uint32_t m_successes = 0;
    uint32_t m_failures = 0;
    uint32_t m_consecutiveFailures = 0;
    uint32_t m_consecutiveSuccesses = 0;
    uint32_t m_lastActivityTick = 0;
    uint32_t m_deadlineTick = 0;
    uint32_t m_completionTick = 0;
    bool m_bHasActivity = false;
};
