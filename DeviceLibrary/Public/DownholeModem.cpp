/*
 * Extends the shared modem record with tool-power fields, kept under a second mutex of their own,
 * and dispatches each downhole status line to the matching parser. The field parsers go through
 * modem::parseField, which checks the line identifier, reads the value and stores it under
 * m_downMutex. Reset and copy handle the base record first, then these fields.
 */
#include "DeviceLibrary/Public/DownholeModem.h"

#include "DeviceLibrary/Public/ModemExceptions.h"
#include "DeviceLibrary/Support/MXLock.h"

using namespace modem;

namespace {
bool starts(const std::string& line, const char* prefix) {
    return line.rfind(prefix, 0) == 0;
}
} // namespace

TDownholeModem::TDownholeModem(const TDownholeModem& other) : TModem(other) {
    // The base part was copied under the source's other mutex; these four fields are taken under
    // its m_downMutex, in a separate step.
    TMXLock lock(other.m_downMutex);
    m_minVoltage = other.m_minVoltage;
    m_bToolPowered = other.m_bToolPowered;
    m_bUseModemPower = other.m_bUseModemPower;
    m_toolPowerVoltage = other.m_toolPowerVoltage;
}

void TDownholeModem::vReset() {
    TModem::vReset();
    TMXLock lock(m_downMutex);
    m_minVoltage = UNSET;
    m_bToolPowered = false;
    m_bUseModemPower = true;
    m_toolPowerVoltage = UNSET;
}

void TDownholeModem::vParseLine(const std::string& line) {
    // The order matters: "sw" and "hw" are searched for anywhere in the line before any prefix
    // test, so any line containing either goes to the version parsers. Only lowercase prefixes are
    // tested here.
    if (line.find("sw") != std::string::npos)
        vParseFirmware(line);
    else if (line.find("hw") != std::string::npos)
        vParseHardware(line);
    else if (starts(line, "t"))
        vParseTemperature(line);
    else if (starts(line, "c"))
        vParseUptime(line);
    else if (starts(line, "a"))
        pGetAttenuation()->vParseLine(line);
    else if (starts(line, "q"))
        vParseQuality(line);
    else if (starts(line, "v"))
        vParseVoltage(line);
    else if (starts(line, "u"))
        vParseMinVoltage(line);
    else if (starts(line, "sn"))
        vParseSerialNumber(line);
    else if (starts(line, "o"))
        vParseToolPowered(line);
    else if (starts(line, "b"))
        vParseBootloaderCode(line);
    else if (starts(line, "g"))
        vParseToolPowerVoltage(line);
}

void TDownholeModem::vParseMinVoltage(const std::string& line) {
    parseField(line, "u", nullptr, "MinVoltage", dLineToDouble, m_downMutex, m_minVoltage);
}

void TDownholeModem::vParseToolPowered(const std::string& line) {
    parseField(
        line, "o", nullptr, "ToolPowered",
        [](const std::string& l) { return bLineIsOn(l, "Tab Or Space Not Found", "ToolPowered"); },
        m_downMutex, m_bToolPowered);
}

void TDownholeModem::vParseToolPowerVoltage(const std::string& line) {
    parseField(
        line, "g", nullptr, "ToolPowerVoltage",
        [](const std::string& l) {
            // A line reporting "Invalid" stores the INVALID_POWER marker instead of a number.
            return l.find("Invalid") != std::string::npos ? INVALID_POWER : dLineToDouble(l);
        },
        m_downMutex, m_toolPowerVoltage);
}

std::string TDownholeModem::sGetToolPower() {
    TMXLock lock(m_downMutex);
    // The "-" depends on whether a minimum voltage has been parsed, not on whether the powered
    // line has arrived.
    if (bIsMarker(m_minVoltage, UNSET))
        return "-";
    return m_bToolPowered ? "On" : "Off";
}

bool TDownholeModem::bIsToolPowered() {
    return locked(m_downMutex, [&] { return m_bToolPowered; });
}

bool TDownholeModem::bGetUseModemPower() {
    return locked(m_downMutex, [&] { return m_bUseModemPower; });
}

void TDownholeModem::vSetUseModemPower(bool use) {
    locked(m_downMutex, [&] { m_bUseModemPower = use; });
}

double TDownholeModem::dGetToolPowerVoltage() {
    return locked(m_downMutex, [&] { return m_toolPowerVoltage; });
}
