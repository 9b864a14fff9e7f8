#pragma once
// The record of one wireline modem as its status lines report it, with the
// parsers of the lines shared by the uphole and downhole modems. Every
// access holds the record's mutex. Status numbers are read with '.' as the
// decimal separator whatever the locale; texts are shown with the user's.

#include <cstdint>
#include <memory>
#include <string>

#include "DeviceLibrary/Support/MXLock.h"
#include "Platform/Mutex.h"

namespace modem {
inline constexpr double UNSET = 999999;
inline constexpr double REV1_FIRMWARE = 989898;
inline constexpr double INVALID_POWER = 9898989;
inline constexpr const char* UNSET_SERIAL = "999999";
/// The value is within 0.00001 of the marker.
bool bIsMarker(double value, double marker);

/// "Line To Double": the text between the first tab and the next blank.
double dLineToDouble(const std::string& line);
/// "Line To Int": the same text as a signed integer.
int32_t iLineToInt(const std::string& line);
/// "Line To Version": after the first tab to the end less the closing '*'.
double dLineToVersion(const std::string& line);
/// Raises EWrongLineId unless the line starts with one of the identifiers.
void vCheckLineId(const std::string& line, const char* id1, const char* id2, const std::string& fieldName);
/// Fixed notation, 7 significant digits, the user's separator.
std::string sFixed(double value, int decimals);
/// "ON" in the line: true; "OFF": false; neither raises
/// EIncorrectLineFormat(error, fieldName, line).
bool bLineIsOn(const std::string& line, const char* error, const char* fieldName);

/// The shape of every field parser: the line must start with one of the
/// identifiers, the value is read from it (read's errors pass through) and
/// stored under the record's mutex.
template <class T, class Read>
void parseField(const std::string& line, const char* id1, const char* id2, const char* fieldName, Read read,
                TMutex& mutex, T& field) {
    vCheckLineId(line, id1, id2, fieldName);
    const T value = read(line);
    locked(mutex, [&] { field = value; });
}
} // namespace modem

/// Attenuation of a modem: level (-1 unset) and type (0 Auto, 1 Manual, -1 unset).
class TModemAttenuation {
public:
    TModemAttenuation() = default;
    TModemAttenuation(const TModemAttenuation& other);
    TModemAttenuation& operator=(const TModemAttenuation&) = delete;

    void vReset();
    void vParseLine(const std::string& line);
    std::string sGetType();
    std::string sGetLevel();
    int32_t iGetLevel();
    int32_t iGetType();

private:
    mutable TMutex m_mutex;
    int32_t m_level = -1;
    int32_t m_type = -1;
};

class TModem {
public:
    TModem();
    /// Snapshot copy: every field under the source's mutex, a new mutex and a
    /// new attenuation record.
    TModem(const TModem& other);
    TModem& operator=(const TModem&) = delete;
    virtual ~TModem() = default;

    virtual void vReset();

    void vParseSerialNumber(const std::string& line);
    void vParseTemperature(const std::string& line);
    void vParseVoltage(const std::string& line);
    void vParseFirmware(const std::string& line);
    void vParseHardware(const std::string& line);
    void vParseQuality(const std::string& line);
    void vParseUptime(const std::string& line);
    void vParseBootloaderCode(const std::string& line);

    std::string sGetTemperature(bool celsius);
    std::string sGetFirmwareVersion();
    std::string sGetHardwareVersion();
    std::string sGetSerialNumber();
    std::string sGetQuality();
    std::string sGetUptime();
    std::string sGetBootloaderCode();
    std::string sGetDetails();

    double dGetTemperature();
    double dGetVoltage();
    double dGetFirmware();
    double dGetHardware();
    double dGetQuality();
    int32_t iGetUptime();
    bool bIsStatusComplete();
    void vSetStatusComplete(bool complete);
    void vSetFirmware(double firmware);
    TModemAttenuation* pGetAttenuation() { return m_pAttenuation.get(); }

protected:
    mutable TMutex m_mutex;

private:
    double m_temperature = modem::UNSET;
    double m_voltage = modem::UNSET;
    double m_firmware = modem::UNSET;
    double m_hardware = modem::UNSET;
    std::string m_serialNumber = modem::UNSET_SERIAL;
    double m_quality = modem::UNSET;
    int32_t m_uptime = 999999;
    bool m_bStatusComplete = false;
    int32_t m_bootloaderCode = 999999;
    std::unique_ptr<TModemAttenuation> m_pAttenuation;
};
