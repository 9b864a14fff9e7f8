#pragma once
// The offset of the tool's clock: the computer's clock minus the tool's when
// the digest was read. Guarded by its own mutex.

#include <cstdint>

#include "Platform/Mutex.h"

class TQZTime {
public:
    TQZTime() = default;
    TQZTime(const TQZTime&) = delete;
    TQZTime& operator=(const TQZTime&) = delete;

    void vReset();
    void vSetTimeOffset(int32_t seconds);
    int32_t iGetTimeOffset() const;

private:
    mutable TMutex m_mutex;
    int32_t m_timeOffset = 0;
};
