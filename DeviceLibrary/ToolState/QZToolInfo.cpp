/*
 * Builds the tool record from two self-locking parts, the digest and the system information, and
 * turns their raw values into display text. Setters pass straight through to those parts. Getters
 * substitute a dash, zero or empty text for values still unset, and format the rest with sFixed.
 * The flag methods read the system flags held in the digest, show boxes or ask questions, and
 * store the answer back in the digest. There is no lock of its own, so a method reading several
 * values takes each part's lock separately.
 */
#include "DeviceLibrary/ToolState/QZToolInfo.h"

#include "DeviceLibrary/Support/UserResponse.h"
#include "Platform/Dialogs.h"
#include "Platform/Text.h"

namespace {
// Passed as the precision argument to every fixed-point conversion in this file.
constexpr int PRECISION = 7;

std::string sFixed(double v, int decimals) {
    return plat::floatToStrFixed(v, PRECISION, decimals);
}

std::string sValueOrDash(double v, int decimals, const char* unit) {
    // An unset reading gives a bare "-" with no unit appended.
    if (!TQZSystemInfo::bIsSet(v))
        return "-";
    return sFixed(v, decimals) + unit;
}

// Asks on the GUI thread (the caller waits); no record mutex is held here.
bool bAskYesNo(const std::string& caption, const std::string& text) {
    // Constructing the response shows the box and waits, which is why iAnswer can be read right
    // after.
    TUserResponse response(caption, text, plat::MB_YESNO | plat::MB_ICONQUESTION);
    return response.iAnswer == plat::IDYES;
}
} // namespace

TQZToolInfo::TQZToolInfo() {
    vResetToolDetails();
}

void TQZToolInfo::vResetToolDetails() {
    m_digest.vReset();
    m_systemInfo.vReset();
}

void TQZToolInfo::vSetDigest(const std::string& serial, double firmware, double hardware, double memoryUsed,
                             int32_t calibrationChecksum, uint32_t flagWord, int32_t timeOffset) {
    m_digest.vSet(serial, firmware, hardware, memoryUsed, calibrationChecksum, flagWord, timeOffset);
}

void TQZToolInfo::vSetSystemInfo(double externalV, double batteryV, double currentMa, double temperatureC) {
    // Two separately locked calls, so a reader between them can see the new voltages with the
    // previous current and temperature.
    m_systemInfo.vSetVoltages(externalV, batteryV);
    m_systemInfo.vSetCurrentAndTemperature(currentMa, temperatureC);
}

void TQZToolInfo::vSetVoltages(double externalV, double batteryV) {
    m_systemInfo.vSetVoltages(externalV, batteryV);
}

bool TQZToolInfo::bHasFatalFlags() const {
    return m_digest.GetSystemFlags().bHasFatalFlags();
}
bool TQZToolInfo::bHasTransientFlags() const {
    return m_digest.GetSystemFlags().bHasTransientFlags();
}

void TQZToolInfo::vShowFlagWarnings() {
    const TQZSystemFlags& flags = m_digest.GetSystemFlags();
    // The transient box comes first, then the fatal box; each is shown only for its message and
    // its answer is not kept.
    if (flags.bHasTransientFlags()) {
        const std::string text = flags.sGetTransientText();
        TUserResponse response("Transient Flags Set!", text, plat::MB_OK | plat::MB_ICONWARNING);
    }
    if (flags.bHasFatalFlags()) {
        const std::string text = flags.sGetFatalText();
        TUserResponse response("Fatal Flags Set!", text, plat::MB_OK | plat::MB_ICONERROR);
    }
}

bool TQZToolInfo::bAskContinueWithFlags() {
    const TQZSystemFlags& flags = m_digest.GetSystemFlags();
    // With no flag raised nothing is asked, true is returned and the stored answer keeps its
    // previous value.
    if (!flags.bHasFatalFlags() && !flags.bHasTransientFlags())
        return true;
    const bool yes = bAskYesNo("Continue With Flags Set?", flags.sGetContinueQuestionText());
    m_digest.vSetAnswer(yes);
    return yes;
}

bool TQZToolInfo::bAskClearTransientFlags() {
    const TQZSystemFlags& flags = m_digest.GetSystemFlags();
    // No transient flag means no question and false; the stored answer is left as it was.
    if (!flags.bHasTransientFlags())
        return false;
    const bool yes = bAskYesNo("Continue With Flags Set?", flags.sGetClearQuestionText());
    m_digest.vSetAnswer(yes);
    return yes;
}

bool TQZToolInfo::bIsMemoryAlmostFull() const {
    const double used = m_digest.dGetMemoryUsed();
    return TQZDigest::bIsSet(used) && used >= 80.0;
}

std::string TQZToolInfo::sGetSerialNumber() const {
    const std::string serial = m_digest.sGetSerialNumber();
    return serial.empty() ? "-" : serial;
}

double TQZToolInfo::dGetFirmwareVersion() const {
    const double fw = m_digest.dGetFirmwareVersion();
    // An unset version reads as 0.0, so sGetFirmwareVersion prints a zero rather than a dash.
    return TQZDigest::bIsSet(fw) ? fw : 0.0;
}

std::string TQZToolInfo::sGetFirmwareVersion() const {
    return sFixed(dGetFirmwareVersion(), 3);
}

std::string TQZToolInfo::sGetHardwareVersion() const {
    const double hw = m_digest.dGetHardwareVersion();
    return TQZDigest::bIsSet(hw) ? sFixed(hw, 1) : "-";
}

std::string TQZToolInfo::sGetMemoryUsed() const {
    const double used = m_digest.dGetMemoryUsed();
    return TQZDigest::bIsSet(used) ? sFixed(used, 1) : std::string();
}

std::string TQZToolInfo::sGetCalibrationChecksum() const {
    const int32_t checksum = m_digest.iGetCalibrationChecksum();
    // An unset checksum is shown as -1, which the unsigned cast turns into 0xFFFFFFFF, written
    // with 8 hex digits.
    const int32_t shown = checksum == QZ_UNSET_CHECKSUM ? -1 : checksum;
    return plat::intToHex(static_cast<uint32_t>(shown), 8);
}

std::string TQZToolInfo::sGetSystemFlags() const {
    return m_digest.GetSystemFlags().sGetFlagWordText();
}

std::string TQZToolInfo::sGetDigestSummary() const {
    return sGetSerialNumber() + " / " + sGetFirmwareVersion() + " / " + sGetHardwareVersion() + " / " +
           sGetSystemFlags();
}

int32_t TQZToolInfo::iGetTimeOffset() const {
    return m_digest.iGetTimeOffset();
}

bool TQZToolInfo::bIsVoltageLow() const {
    const double external = m_systemInfo.dGetExternalVoltage();
    const double battery = m_systemInfo.dGetBatteryVoltage();
    // Low only when both readings are set and both are below 8.0: external 7.5 with battery 7.9 is
    // low, external 12.0 with battery 7.0 is not.
    return TQZSystemInfo::bIsSet(external) && TQZSystemInfo::bIsSet(battery) && external < 8.0 &&
           battery < 8.0;
}

bool TQZToolInfo::bIsTemperatureHigh() const {
    const double t = m_systemInfo.dGetTemperature();
    return TQZSystemInfo::bIsSet(t) && t > 65.0;
}

std::string TQZToolInfo::sGetExternalVoltage(int decimals) const {
    return sValueOrDash(m_systemInfo.dGetExternalVoltage(), decimals, " V");
}

std::string TQZToolInfo::sGetBatteryVoltage(int decimals) const {
    return sValueOrDash(m_systemInfo.dGetBatteryVoltage(), decimals, " V");
}

std::string TQZToolInfo::sGetSystemVoltage(int decimals) const {
    // Compares the raw stored values, so an unset 99999 counts as the larger and its text comes
    // out as "-".
    if (m_systemInfo.dGetExternalVoltage() > m_systemInfo.dGetBatteryVoltage())
        return sGetExternalVoltage(decimals);
    return sGetBatteryVoltage(decimals);
}

std::string TQZToolInfo::sGetCurrent(int decimals) const {
    return sValueOrDash(m_systemInfo.dGetCurrent(), decimals, " mA");
}

std::string TQZToolInfo::sGetTemperature(bool celsius, int decimals) const {
    const double t = m_systemInfo.dGetTemperature();
    if (!TQZSystemInfo::bIsSet(t))
        return "-";
    // Fahrenheit is t * 9 / 5 + 32, so 20 degrees Celsius becomes 68; no unit is appended here.
    return sFixed(celsius ? t : t * 9.0 / 5.0 + 32.0, decimals);
}

std::string TQZToolInfo::sGetSystemSummary() const {
    // Uses one decimal throughout; the " C" is appended outside the formatter, so an unset
    // temperature reads "- C".
    return sGetSystemVoltage(1) + " / " + sGetExternalVoltage(1) + " / " + sGetBatteryVoltage(1) + " // " +
           sGetCurrent(1) + " // " + sGetTemperature(true, 1) + " C";
}

bool TQZToolInfo::bHasToolDetails() const {
    // True only when all four readings and all five digest values are past their unset marks, with
    // a non-empty serial.
    return TQZSystemInfo::bIsSet(m_systemInfo.dGetExternalVoltage()) &&
           TQZSystemInfo::bIsSet(m_systemInfo.dGetBatteryVoltage()) &&
           TQZSystemInfo::bIsSet(m_systemInfo.dGetCurrent()) &&
           TQZSystemInfo::bIsSet(m_systemInfo.dGetTemperature()) && !m_digest.sGetSerialNumber().empty() &&
           TQZDigest::bIsSet(m_digest.dGetFirmwareVersion()) &&
           TQZDigest::bIsSet(m_digest.dGetHardwareVersion()) &&
           TQZDigest::bIsSet(m_digest.dGetMemoryUsed()) &&
           m_digest.iGetCalibrationChecksum() != QZ_UNSET_CHECKSUM;
}
