/*
 * Keeps one signed offset in seconds; reset, set and get all go through the record's mutex.
 */
#include "DeviceLibrary/ToolState/QZTime.h"

#include "DeviceLibrary/Support/MXLock.h"

void TQZTime::vReset() {
    vSetTimeOffset(0);
}

void TQZTime::vSetTimeOffset(int32_t seconds) {
    locked(m_mutex, [&] { m_timeOffset = seconds; });
}

int32_t TQZTime::iGetTimeOffset() const {
    return locked(m_mutex, [&] { return m_timeOffset; });
}
