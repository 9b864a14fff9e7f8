#pragma once
// When a presenter last rebuilt its rows: the wall-clock time (seconds since
// 1970 UTC) and the tick count of the rebuild, both 0 until the first one.
// The GUI thread stamps it; any thread may read it.

#include <cstdint>

#include "Platform/Mutex.h"

class TPresenterUpdateTracker {
public:
    TPresenterUpdateTracker() = default;
    TPresenterUpdateTracker(const TPresenterUpdateTracker&) = delete;
    TPresenterUpdateTracker& operator=(const TPresenterUpdateTracker&) = delete;

    /// Records now (process clock) as the time of the last rebuild.
    void stampUpdate();
    int64_t lastUpdateTime() const;
    uint32_t lastUpdateTick() const;

private:
    mutable TMutex m_mutex;
    int64_t m_time = 0;
    uint32_t m_tick = 0;
};
