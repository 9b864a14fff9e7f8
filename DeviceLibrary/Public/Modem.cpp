/*
 * Parses the text status lines of a wireline modem into typed fields and formats them back for
 * display, with a separate record for the attenuation. Each parser validates the identifier and
 * the value before storing, so a line that throws leaves the field unchanged. Unset fields hold
 * marker numbers (UNSET, 999999, UNSET_SERIAL) that the text getters turn into "-". bIsMarker
 * compares doubles to these markers with a small tolerance. TModem keeps its state behind m_mutex,
 * and TModemAttenuation keeps its own behind a separate mutex.
 */
#include "DeviceLibrary/Public/Modem.h"

#include <cmath>

#include "DeviceLibrary/Public/ModemExceptions.h"
#include "DeviceLibrary/Support/MXLock.h"
#include "Platform/Text.h"

namespace modem {

bool bIsMarker(double value, double marker) {
    // Values within 0.00001 count as the marker: 999999.000001 matches UNSET, but 999998.99 does
    // not.
    return std::fabs(value - marker) < 0.00001;
}

namespace {
std::string valueBetweenTabAndBlank(const std::string& line, const char* reader) {
    const size_t tab = line.find('\t');
    // The blank is searched for only after the tab. For "T\t23.5 C" the tab is at index 1 and the
    // blank at index 6, giving "23.5".
    const size_t blank = tab == std::string::npos ? std::string::npos : line.find(' ', tab + 1);
    if (tab == std::string::npos || blank == std::string::npos)
        throw EIncorrectLineFormat("Tab Or Space Not Found", reader, line);
    return line.substr(tab + 1, blank - tab - 1);
}
} // namespace

double dLineToDouble(const std::string& line) {
    const std::string text = valueBetweenTabAndBlank(line, "Line To Double");
    double value = 0;
    // Device numbers always use '.', whatever the process locale.
    if (!plat::tryStrToFloat(text, value, '.'))
        throw EIncorrectLineFormat("Convert To Float", "Line To Double", line);
    return value;
}

int32_t iLineToInt(const std::string& line) {
    const std::string text = valueBetweenTabAndBlank(line, "Line To Int");
    int32_t value = 0;
    if (!plat::tryStrToInt(text, value))
        throw EIncorrectLineFormat("Convert To Int", "Line To Int", line);
    return value;
}

double dLineToVersion(const std::string& line) {
    const size_t tab = line.find('\t');
    if (tab == std::string::npos)
        throw EIncorrectLineFormat("Tab Not Found", "Line To Version", line);
    // Everything after the tab, then the last character is dropped: "SW\t1.234*" gives "1.234".
    std::string text = line.substr(tab + 1);
    if (!text.empty())
        text.pop_back();
    double value = 0;
    if (!plat::tryStrToFloat(text, value, '.'))
        throw EIncorrectLineFormat("Convert To Int", "Line To Version", line);
    return value;
}

void vCheckLineId(const std::string& line, const char* id1, const char* id2, const std::string& fieldName) {
    // A null identifier never matches, so callers with only one identifier pass nullptr for the
    // other.
    auto starts = [&](const char* id) { return id && line.rfind(id, 0) == 0; };
    if (!starts(id1) && !starts(id2))
        throw EWrongLineId(fieldName, line);
}

std::string sFixed(double value, int decimals) {
    return plat::floatToStrFixed(value, 7, decimals);
}

bool bLineIsOn(const std::string& line, const char* error, const char* fieldName) {
    // "ON" is tested first. "OFF" does not contain "ON", so the order decides the result only for
    // a line that holds both.
    if (line.find("ON") != std::string::npos)
        return true;
    if (line.find("OFF") != std::string::npos)
        return false;
    throw EIncorrectLineFormat(error, fieldName, line);
}

} // namespace modem

using namespace modem;

TModemAttenuation::TModemAttenuation(const TModemAttenuation& other) {
    TMXLock lock(other.m_mutex);
    m_level = other.m_level;
    m_type = other.m_type;
}

void TModemAttenuation::vReset() {
    TMXLock lock(m_mutex);
    m_level = -1;
    m_type = -1;
}

void TModemAttenuation::vParseLine(const std::string& line) {
    // Both the upper- and lowercase identifier are accepted.
    vCheckLineId(line, "A", "a", "Attenuation");
    const size_t tab = line.find('\t');
    if (tab == std::string::npos)
        throw EIncorrectLineFormat("Tab Not Found", "Attenuation", line);
    // Unlike the tab, this blank is the first one anywhere in the line. For "A\tM 12*": the tab is
    // at 1, type 'M' gives 1, the blank is at 3 and the star at 6, so the level text is "12".
    const size_t blank = line.find(' ');
    if (blank == std::string::npos)
        throw EIncorrectLineFormat("Space Not Found", "Attenuation", line);
    const char typeChar = tab + 1 < line.size() ? line[tab + 1] : '\0';
    int32_t type;
    if (typeChar == 'A')
        type = 0;
    else if (typeChar == 'M')
        type = 1;
    else
        throw EIncorrectLineFormat("Not 'M' or 'A'", "AttenuationType", line);
    size_t star = line.find('*', blank + 1);
    // Without a '*', the level text runs to the end of the line.
    if (star == std::string::npos)
        star = line.size();
    int32_t level = 0;
    if (!plat::tryStrToInt(line.substr(blank + 1, star - blank - 1), level))
        throw EIncorrectLineFormat("Level To Int", "AttenuationLevel", line);
    if (level < 0)
        throw EIncorrectLineFormat("Level Less Than 0", "AttenuationLevel", line);
    // Type and level are stored together, and only after both have passed, so a reader never sees
    // one new value beside one old.
    TMXLock lock(m_mutex);
    m_type = type;
    m_level = level;
}

std::string TModemAttenuation::sGetType() {
    TMXLock lock(m_mutex);
    if (m_type == -1)
        return "-";
    return m_type == 0 ? "Auto" : "Manual";
}

std::string TModemAttenuation::sGetLevel() {
    // Unset is judged by the type alone; parsing and reset always change type and level together.
    return locked(m_mutex, [&] { return m_type == -1 ? "-" : plat::intToStr(m_level); });
}

int32_t TModemAttenuation::iGetLevel() {
    return locked(m_mutex, [&] { return m_level; });
}

int32_t TModemAttenuation::iGetType() {
    return locked(m_mutex, [&] { return m_type; });
}

TModem::TModem() : m_pAttenuation(std::make_unique<TModemAttenuation>()) {}

TModem::TModem(const TModem& other) {
    TMXLock lock(other.m_mutex);
    m_temperature = other.m_temperature;
    m_voltage = other.m_voltage;
    m_firmware = other.m_firmware;
    m_hardware = other.m_hardware;
    m_serialNumber = other.m_serialNumber;
    m_quality = other.m_quality;
    m_uptime = other.m_uptime;
    m_bStatusComplete = other.m_bStatusComplete;
    m_bootloaderCode = other.m_bootloaderCode;
    // The copy gets its own attenuation record instead of sharing the source's; copying it takes
    // the source attenuation's mutex.
    m_pAttenuation = std::make_unique<TModemAttenuation>(*other.m_pAttenuation);
}

void TModem::vReset() {
    TMXLock lock(m_mutex);
    m_temperature = m_voltage = m_firmware = m_hardware = m_quality = UNSET;
    m_serialNumber = UNSET_SERIAL;
    // The integer fields use 999999 as their unset marker, which sGetUptime and sGetBootloaderCode
    // match exactly.
    m_uptime = 999999;
    m_bStatusComplete = false;
    m_bootloaderCode = 999999;
    m_pAttenuation->vReset();
}

void TModem::vParseSerialNumber(const std::string& line) {
    parseField(
        line, "SN", "sn", "SerialNumber",
        [](const std::string& l) {
            const size_t tab = l.find('\t');
            if (tab == std::string::npos)
                throw EIncorrectLineFormat("Tab Not Found", "SerialNumber", l);
            std::string value = l.substr(tab + 1);
            if (!value.empty())
                value.pop_back();
            // Once the tab prefix and the closing character are removed, the value must be exactly
            // 8 characters, start with 'W' and have '-' at index 3: "SN\tW12-3456*" gives
            // "W12-3456". Checking the length first keeps the index reads inside the string.
            if (value.size() != 8)
                throw EIncorrectLineFormat("Wrong Value Length", "SerialNumber", l);
            if (value[0] != 'W')
                throw EIncorrectLineFormat("Value Not Starting With 'W'", "SerialNumber", l);
            if (value[3] != '-')
                throw EIncorrectLineFormat("Dash Not Found At 4th Pos", "SerialNumber", l);
            return value;
        },
        m_mutex, m_serialNumber);
}

void TModem::vParseTemperature(const std::string& line) {
    parseField(line, "T", "t", "Temperature", dLineToDouble, m_mutex, m_temperature);
}

void TModem::vParseVoltage(const std::string& line) {
    parseField(line, "V", "v", "Voltage", dLineToDouble, m_mutex, m_voltage);
}

void TModem::vParseFirmware(const std::string& line) {
    parseField(line, "SW", "sw", "Firmware", dLineToVersion, m_mutex, m_firmware);
}

void TModem::vParseHardware(const std::string& line) {
    parseField(line, "HW", "hw", "Hardware", dLineToVersion, m_mutex, m_hardware);
}

void TModem::vParseQuality(const std::string& line) {
    parseField(line, "Q", "q", "Quality", dLineToDouble, m_mutex, m_quality);
}

void TModem::vParseUptime(const std::string& line) {
    parseField(line, "C", "c", "Uptime", iLineToInt, m_mutex, m_uptime);
}

void TModem::vParseBootloaderCode(const std::string& line) {
    parseField(line, "B", "b", "BootloaderCode", iLineToInt, m_mutex, m_bootloaderCode);
}

std::string TModem::sGetTemperature(bool celsius) {
    TMXLock lock(m_mutex);
    if (bIsMarker(m_temperature, UNSET))
        return "-";
    // Hardware 2 or lower gives "N/A" instead of a reading; an unset temperature has already
    // returned "-" above.
    if (m_hardware <= 2)
        return "N/A";
    // Fahrenheit is Celsius × 1.8 + 32, so 20 °C shows "68.0".
    return sFixed(celsius ? m_temperature : m_temperature * 1.8 + 32, 1);
}

std::string TModem::sGetFirmwareVersion() {
    TMXLock lock(m_mutex);
    // The Rev 1 marker is checked before UNSET and shown as text instead of a number.
    if (bIsMarker(m_firmware, REV1_FIRMWARE))
        return "Rev 1.0";
    if (bIsMarker(m_firmware, UNSET))
        return "-";
    return sFixed(m_firmware, 3);
}

std::string TModem::sGetHardwareVersion() {
    return locked(m_mutex, [&] { return bIsMarker(m_hardware, UNSET) ? "-" : sFixed(m_hardware, 1); });
}

std::string TModem::sGetSerialNumber() {
    return locked(m_mutex, [&] { return m_serialNumber == UNSET_SERIAL ? "-" : m_serialNumber; });
}

std::string TModem::sGetQuality() {
    TMXLock lock(m_mutex);
    if (bIsMarker(m_quality, UNSET))
        return "-";
    // Any value above 99.9 is shown as 100.0, so a reading of 100.4 shows "100.0 %".
    if (m_quality > 99.9)
        return sFixed(100.0, 1) + " %";
    return sFixed(m_quality, 1) + " %";
}

std::string TModem::sGetUptime() {
    return locked(m_mutex, [&] { return m_uptime == 999999 ? "-" : plat::intToStr(m_uptime); });
}

std::string TModem::sGetBootloaderCode() {
    return locked(m_mutex,
                  [&] { return m_bootloaderCode == 999999 ? "-" : plat::intToStr(m_bootloaderCode); });
}

std::string TModem::sGetDetails() {
    // The mutex is held for the whole text, so the modem fields all come from one state; the
    // attenuation parts are read under the attenuation's own mutex.
    return locked(m_mutex, [&] {
        return "[" + sGetFirmwareVersion() + "][" + sGetHardwareVersion() + "][" + sGetSerialNumber() + "][" +
               m_pAttenuation->sGetType() + " " + m_pAttenuation->sGetLevel() + "][" + sGetQuality() + "][" +
               sGetUptime() + "][" + sGetBootloaderCode() + "]";
    });
}

double TModem::dGetTemperature() {
    return locked(m_mutex, [&] { return m_temperature; });
}
double TModem::dGetVoltage() {
    return locked(m_mutex, [&] { return m_voltage; });
}
double TModem::dGetFirmware() {
    return locked(m_mutex, [&] { return m_firmware; });
}
double TModem::dGetHardware() {
    return locked(m_mutex, [&] { return m_hardware; });
}
double TModem::dGetQuality() {
    return locked(m_mutex, [&] { return m_quality; });
}
int32_t TModem::iGetUptime() {
    return locked(m_mutex, [&] { return m_uptime; });
}
bool TModem::bIsStatusComplete() {
    return locked(m_mutex, [&] { return m_bStatusComplete; });
}

void TModem::vSetStatusComplete(bool complete) {
    locked(m_mutex, [&] { m_bStatusComplete = complete; });
}

void TModem::vSetFirmware(double firmware) {
    locked(m_mutex, [&] { m_firmware = firmware; });
}
