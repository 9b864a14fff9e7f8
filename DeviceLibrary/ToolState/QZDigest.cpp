/*
 * Holds the tool's last digest behind one mutex. Each getter copies one field under that mutex,
 * and vSet replaces all fields in one locked step, so a reader never sees half of an update. The
 * flags and the time are nested objects with their own locks, taken while the digest's lock is
 * held.
 */
#include "DeviceLibrary/ToolState/QZDigest.h"

#include <algorithm>
#include <cmath>

#include "DeviceLibrary/Support/MXLock.h"

bool TQZDigest::bIsSet(double value) {
    // The tolerance scales with the value, capped at 99999. For 4.16 it is 4.16e-12, and the gap
    // of 99994.84 counts as set. For 99999 the gap is 0, so the value does not count as set. For 0
    // the tolerance is 0, so 0 counts as set.
    const double tolerance = std::min(std::fabs(value), QZ_UNSET_VALUE) * 1e-12;
    return std::fabs(value - QZ_UNSET_VALUE) > tolerance;
}

void TQZDigest::vReset() {
    TMXLock lock(m_mutex);
    m_serialNumber.clear();
    m_firmwareVersion = QZ_UNSET_VALUE;
    m_hardwareVersion = QZ_UNSET_VALUE;
    m_memoryUsed = QZ_UNSET_VALUE;
    m_calibrationChecksum = QZ_UNSET_CHECKSUM;
    m_systemFlags.vReset();
    m_toolTime.vReset();
}

void TQZDigest::vSet(const std::string& serial, double firmware, double hardware, double memoryUsed,
                     int32_t checksum, uint32_t flagWord, int32_t timeOffset) {
    TMXLock lock(m_mutex);
    m_serialNumber = serial;
    m_firmwareVersion = firmware;
    m_hardwareVersion = hardware;
    m_memoryUsed = memoryUsed;
    m_calibrationChecksum = checksum;
    m_systemFlags.vSet(flagWord);
    m_toolTime.vSetTimeOffset(timeOffset);
}

std::string TQZDigest::sGetSerialNumber() const {
    return locked(m_mutex, [&] { return m_serialNumber; });
}

double TQZDigest::dGetFirmwareVersion() const {
    return locked(m_mutex, [&] { return m_firmwareVersion; });
}

double TQZDigest::dGetHardwareVersion() const {
    return locked(m_mutex, [&] { return m_hardwareVersion; });
}

double TQZDigest::dGetMemoryUsed() const {
    return locked(m_mutex, [&] { return m_memoryUsed; });
}

int32_t TQZDigest::iGetCalibrationChecksum() const {
    return locked(m_mutex, [&] { return m_calibrationChecksum; });
}

int32_t TQZDigest::iGetTimeOffset() const {
    return locked(m_mutex, [&] { return m_toolTime.iGetTimeOffset(); });
}

void TQZDigest::vSetAnswer(bool yes) {
    locked(m_mutex, [&] { m_answer = yes; });
}

bool TQZDigest::bGetAnswer() const {
    return locked(m_mutex, [&] { return m_answer; });
}
