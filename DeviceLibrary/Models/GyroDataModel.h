#pragma once
// Model of the gyro data packet ('N' finished, 'n' unfinished measurement),
// versions 1 to 6, decoded into the 138-byte TGyroDataRecord, with the flag
// tests and texts the gyro data reader and the stations use.

#include <cstddef>
#include <cstdint>
#include <string>

#include "DeviceLibrary/Models/GyroDataRecord.h"
#include "DeviceLibrary/Models/PacketModel.h"

/// The letter is 'N' or 'n'.
bool bIsGyroDataType(char typeLetter);

class TGyroDataModel : public TPacketModel {
public:
    /// Empty model: no hex text, every record field 0.
    TGyroDataModel();
    /// Decodes the packet at the start of buffer (size bytes readable).
    /// Raises EUnexpectedPacketType, EUnknownPacketVersion,
    /// EInvalidPacketChecksum, or EPacketModelException for a buffer shorter
    /// than the version's image.
    TGyroDataModel(const uint8_t* buffer, std::size_t size);
    /// Rebuilds the model from its packet hex text (as saved with a station).
    explicit TGyroDataModel(const std::string& packetHex);
    TGyroDataModel(const TGyroDataModel&) = default;
    TGyroDataModel& operator=(const TGyroDataModel&) = default;

    void vGetRecord(TGyroDataRecord& record) const { record = m_record; }
    const TGyroDataRecord& GetRecord() const { return m_record; }

    bool bHasFatalFlags() const;
    bool bHasNonFatalFlags() const;
    std::string sGetFatalFlagsHex() const;    // "0x" + 2 digits
    std::string sGetNonFatalFlagsHex() const; // "0x" + 2 digits
    std::string sGetFlagsHex() const;         // "0x" + 4 digits, non-fatal byte high
    bool bIsHighCurrent() const;
    bool bIsMotorFailed() const;
    bool bIsSensorTimeout() const;
    bool bIsMemoryAllocation() const;
    bool bIsVoltageTooLow() const;
    /// Name of the first fatal condition, tested in the order voltage, motor,
    /// current, memory, sensor; empty when none.
    std::string sGetFatalFlagText() const;
    bool bIsMotionAbort() const;
    std::string sGetMotionAbortText() const;
    std::string sGetAbortCodeHex() const;
    bool bIsFinishedEarly() const;
    bool bIsSpreadTooHigh() const;
    std::string sGetSpreadText() const;
    bool bHasSets() const;
    bool bIsExtendedVersion() const;
    bool bIsUnfinished() const;
    int32_t iGetSampleCount() const;
    int32_t iGetMeasurementNumber() const;
    uint32_t iGetTimestamp() const;
    void vGetAccelReadings(uint32_t& x, uint32_t& y, uint32_t& z, uint16_t& rawTemperature) const;

private:
    void vDecode(const uint8_t* buffer, std::size_t size);

    TGyroDataRecord m_record;
};
