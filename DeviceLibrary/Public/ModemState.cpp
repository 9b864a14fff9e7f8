/*
 * Keeps the modem pair as last reported, with one mutex over both records so that readers on other
 * threads see them change together. Status lines go through vParseStatusLine to both records, and
 * bIsLastStatusLine uses their firmware values to decide where a block ends. vTakeSnapshot copies
 * both records into the snapshot list, which bIsDHModemReset compares against.
 */
#include "DeviceLibrary/Public/ModemState.h"

#include <cstdlib>

#include "DeviceLibrary/Public/ModemExceptions.h"
#include "DeviceLibrary/Support/MXLock.h"

using namespace modem;

TModemState::TModemState()
    : m_pUphole(std::make_unique<TUpholeModem>()), m_pDownhole(std::make_unique<TDownholeModem>()),
      m_pStates(std::make_unique<TModemStates>()) {
    TMXLock lock(m_mutex);
    m_pUphole->vReset();
    m_pDownhole->vReset();
}

void TModemState::vReset() {
    TMXLock lock(m_mutex);
    m_pUphole->vReset();
    m_pDownhole->vReset();
}

// Both records are reset before the uphole one is marked, so the mark is the only state left.
void TModemState::vMarkUnsupported() {
    TMXLock lock(m_mutex);
    vReset();
    m_pUphole->vSetLineState(lsUnsupported);
}

// Example: false clears only the downhole flag and leaves the uphole one as it was; true sets
// both.
void TModemState::vSetStatusComplete(bool complete) {
    TMXLock lock(m_mutex);
    m_pDownhole->vSetStatusComplete(complete);
    if (complete)
        m_pUphole->vSetStatusComplete(true);
}

void TModemState::vParseStatusLine(const std::string& line) {
    // A revision line is never handed to the records' parsers. The lock is released before the
    // throw, and the block readers catch ERev1Modem to read that revision's shorter framing
    // instead.
    if (line.find("Rev 1.0") != std::string::npos) {
        {
            TMXLock lock(m_mutex);
            m_pUphole->vSetFirmware(REV1_FIRMWARE);
            m_pDownhole->vSetFirmware(REV1_FIRMWARE);
        }
        throw ERev1Modem(line);
    }
    TMXLock lock(m_mutex);
    m_pUphole->vParseLine(line);
    m_pDownhole->vParseLine(line);
}

// Example: an uphole firmware of 1.005 ends the block at a line holding "SN", and 1.008 ends it at
// one holding "+*". The lowercase "sn" and the "-*" rules test the downhole firmware the same way,
// and find is case-sensitive.
bool TModemState::bIsLastStatusLine(const std::string& line) {
    TMXLock lock(m_mutex);
    const double up = m_pUphole->dGetFirmware();
    const double down = m_pDownhole->dGetFirmware();
    if (line.find("SN") != std::string::npos && up < 1.006)
        return true;
    if (line.find("sn") != std::string::npos && down < 1.006)
        return true;
    if (line.find("+*") != std::string::npos && up > 1.007)
        return true;
    if (line.find("-*") != std::string::npos && down > 1.007)
        return true;
    return false;
}

// Besides the two marker values, the downhole firmware must exceed 1.006 and the record's own flag
// must be set; for example, 1.008 with the flag set gives true.
bool TModemState::bUseModemPower() {
    TMXLock lock(m_mutex);
    const double fw = m_pDownhole->dGetFirmware();
    return !bIsMarker(fw, REV1_FIRMWARE) && fw > 1.006 && !bIsMarker(fw, UNSET) &&
           m_pDownhole->bGetUseModemPower();
}

void TModemState::vSetUseModemPower(bool use) {
    locked(m_mutex, [&] { m_pDownhole->vSetUseModemPower(use); });
}

bool TModemState::bIsToolPowered() {
    return locked(m_mutex, [&] { return m_pDownhole->bIsToolPowered(); });
}

// An INVALID_POWER reading never counts as low; for example, 12.0 gives true and 26.5 gives false.
bool TModemState::bIsLowPowerLevel() {
    TMXLock lock(m_mutex);
    const double v = m_pDownhole->dGetToolPowerVoltage();
    return !bIsMarker(v, INVALID_POWER) && v < 20.0;
}

bool TModemState::bIsLinkOn() {
    return locked(m_mutex, [&] { return m_pUphole->bIsLinkOn(); });
}

namespace {
// The difference wraps to 16 bits before the absolute value is taken: uptimes 3 and 65535 give 4,
// not 65532.
int32_t uptimeDifference(int32_t a, int32_t b) {
    return std::abs(static_cast<int16_t>(a - b));
}
} // namespace

// Differences below 10 never count as a reset. Otherwise, for example, 40 against a newest
// snapshot difference of 20 differs by 20, which is above 15, so the result is true. With no
// snapshot the newest difference is 0.
bool TModemState::bIsDHModemReset() {
    TMXLock lock(m_mutex);
    const int32_t d = uptimeDifference(m_pUphole->iGetUptime(), m_pDownhole->iGetUptime());
    if (d < 10)
        return false;
    const int32_t a = m_pStates->iNewestUptimeDifference();
    return std::abs(d - a) > 15;
}

std::string TModemState::sGetLineState() {
    return locked(m_mutex, [&] { return m_pUphole->sGetLineState(); });
}

std::string TModemState::sGetTemperatures(bool celsius) {
    return locked(m_mutex, [&] {
        return m_pUphole->sGetTemperature(celsius) + "/" + m_pDownhole->sGetTemperature(celsius);
    });
}

// The "-" text from the uphole record passes through unchanged; any other ratio gets " %"
// appended.
std::string TModemState::sGetVoltageRatio() {
    TMXLock lock(m_mutex);
    const std::string ratio = m_pUphole->sGetVoltageRatio(m_pDownhole->dGetVoltage());
    return ratio == "-" ? ratio : ratio + " %";
}

std::string TModemState::sGetFirmwareVersions() {
    return locked(
        m_mutex, [&] { return m_pUphole->sGetFirmwareVersion() + "/" + m_pDownhole->sGetFirmwareVersion(); });
}

std::string TModemState::sGetHardwareVersions() {
    return locked(
        m_mutex, [&] { return m_pUphole->sGetHardwareVersion() + "/" + m_pDownhole->sGetHardwareVersion(); });
}

std::string TModemState::sGetUHSerialNumber() {
    return locked(m_mutex, [&] { return m_pUphole->sGetSerialNumber(); });
}

std::string TModemState::sGetDHSerialNumber() {
    return locked(m_mutex, [&] { return m_pDownhole->sGetSerialNumber(); });
}

std::string TModemState::sGetToolPower() {
    return locked(m_mutex, [&] { return m_pDownhole->sGetToolPower(); });
}

std::string TModemState::sGetModemDetails() {
    return locked(m_mutex, [&] { return m_pUphole->sGetDetails() + "/" + m_pDownhole->sGetDetails(); });
}

void TModemState::vTakeSnapshot() {
    locked(m_mutex, [&] { m_pStates->vAddSnapshot(*m_pUphole, *m_pDownhole); });
}
