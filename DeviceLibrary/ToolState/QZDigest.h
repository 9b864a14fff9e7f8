#pragma once
// The tool's digest as last read: serial number, firmware and hardware
// versions, memory use, calibration checksum, system flags and clock offset,
// and the operator's last answer to a flag question. 99999 marks an unset
// double or checksum. The digest holds its mutex while it takes the flags'
// or the time's, never the other way round.

#include <cstdint>
#include <string>

#include "DeviceLibrary/ToolState/QZSystemFlags.h"
#include "DeviceLibrary/ToolState/QZTime.h"
#include "Platform/Mutex.h"

inline constexpr double QZ_UNSET_VALUE = 99999.0;
inline constexpr int32_t QZ_UNSET_CHECKSUM = 99999;

class TQZDigest {
public:
    TQZDigest() { vReset(); }
    TQZDigest(const TQZDigest&) = delete;
    TQZDigest& operator=(const TQZDigest&) = delete;

    /// Serial empty, the three doubles and the checksum 99999, flag word -1,
    /// time offset 0. The answer is kept.
    void vReset();
    void vSet(const std::string& serial, double firmware, double hardware, double memoryUsed,
              int32_t checksum, uint32_t flagWord, int32_t timeOffset);

    std::string sGetSerialNumber() const;
    double dGetFirmwareVersion() const;
    double dGetHardwareVersion() const;
    double dGetMemoryUsed() const;
    int32_t iGetCalibrationChecksum() const;
    int32_t iGetTimeOffset() const;
    void vSetAnswer(bool yes);
    bool bGetAnswer() const;

    /// A digest double counts as set when it is not 99999 (relative
    /// tolerance 1e-12).
    static bool bIsSet(double value);

    TQZSystemFlags& GetSystemFlags() { return m_systemFlags; }
    const TQZSystemFlags& GetSystemFlags() const { return m_systemFlags; }
    TMutex& GetMutex() const { return m_mutex; }

private:
    mutable TMutex m_mutex;
    std::string m_serialNumber;
    double m_firmwareVersion = QZ_UNSET_VALUE;
    double m_hardwareVersion = QZ_UNSET_VALUE;
    double m_memoryUsed = QZ_UNSET_VALUE;
    int32_t m_calibrationChecksum = QZ_UNSET_CHECKSUM;
    TQZSystemFlags m_systemFlags;
    TQZTime m_toolTime;
    bool m_answer = false;
};
