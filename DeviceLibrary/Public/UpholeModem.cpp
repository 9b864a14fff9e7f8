/*
 * Keeps an uphole modem's line state, link state and modulation type on top of TModem, filled in
 * by parsing status text lines. vParseLine picks a parser from the start of each line and ignores
 * lines that match none. The three fields are guarded by m_upMutex, and the getters return copies
 * taken under that lock.
 */
#include "DeviceLibrary/Public/UpholeModem.h"

#include "DeviceLibrary/Public/ModemExceptions.h"
#include "DeviceLibrary/Support/MXLock.h"

using namespace modem;

namespace {
const char* const kLineStateNames[9] = {"UNDEFINED",   "LIVE",        "OPEN",    "SHORTED", "DISCONNECTED",
                                        "NO RESPONSE", "UNSUPPORTED", "UNKNOWN", "-"};

bool starts(const std::string& line, const char* prefix) {
    return line.rfind(prefix, 0) == 0;
}
} // namespace

TUpholeModem::TUpholeModem(const TUpholeModem& other) : TModem(other) {
    // Only the source's lock is taken, since the new object is not yet shared.
    TMXLock lock(other.m_upMutex);
    m_lineState = other.m_lineState;
    m_linkState = other.m_linkState;
    m_modType = other.m_modType;
}

void TUpholeModem::vReset() {
    TModem::vReset();
    TMXLock lock(m_upMutex);
    m_lineState = lsNotReported;
    m_linkState = lkNotRead;
    m_modType.clear();
}

void TUpholeModem::vParseLine(const std::string& line) {
    // Order matters here: the "Line is " test looks anywhere in the line and comes first, so a
    // line-state report that starts with 'L' is not taken as link state.
    if (line.find("Line is ") != std::string::npos)
        vParseState(line);
    else if (starts(line, "SW"))
        vParseFirmware(line);
    else if (starts(line, "HW"))
        vParseHardware(line);
    else if (starts(line, "T"))
        vParseTemperature(line);
    else if (starts(line, "C"))
        vParseUptime(line);
    else if (starts(line, "A"))
        pGetAttenuation()->vParseLine(line);
    else if (starts(line, "Q"))
        vParseQuality(line);
    else if (starts(line, "V"))
        vParseVoltage(line);
    else if (starts(line, "SN"))
        vParseSerialNumber(line);
    else if (starts(line, "B"))
        vParseBootloaderCode(line);
    else if (starts(line, "L"))
        vParseLinkState(line);
    else if (starts(line, "MOD"))
        vParseModType(line);
}

void TUpholeModem::vParseState(const std::string& line) {
    const size_t is = line.find("is");
    if (is == std::string::npos)
        throw EIncorrectLineFormat("'is' Not Found", "State", line);
    // Skips "is" and the one character after it, then drops the final character. For example,
    // "Line is OPEN" with one trailing character gives "OPEN", which is index 2.
    std::string text = is + 3 <= line.size() ? line.substr(is + 3) : std::string();
    if (!text.empty())
        text.pop_back();
    int32_t state = lsUnknown;
    // The matching index is the state that is stored, and sGetLineStateName maps it back to a name
    // through the same table.
    for (int32_t i = 0; i < 9; ++i)
        if (text == kLineStateNames[i]) {
            state = i;
            break;
        }
    {
        // The state is stored before the check below, so an unrecognised value is recorded as
        // lsUnknown even though the parse then raises.
        TMXLock lock(m_upMutex);
        m_lineState = state;
    }
    if (state == lsUnknown)
        throw EIncorrectLineFormat("State Value Unknown", "State", line);
}

void TUpholeModem::vParseLinkState(const std::string& line) {
    parseField(
        line, "L", nullptr, "LinkState",
        [](const std::string& l) -> int32_t {
            return bLineIsOn(l, "ON or OFF Not Found", "LinkState") ? lkOn : lkOff;
        },
        m_upMutex, m_linkState);
}

void TUpholeModem::vParseModType(const std::string& line) {
    parseField(
        line, "MOD", nullptr, "ModType",
        [](const std::string& l) {
            // The type is the text between the first tab and the next '*', so "MOD\tABC*" gives
            // "ABC"; a missing tab or '*' raises.
            const size_t tab = l.find('\t');
            const size_t star = tab == std::string::npos ? std::string::npos : l.find('*', tab + 1);
            if (tab == std::string::npos || star == std::string::npos)
                throw EIncorrectLineFormat("Tab Or '*'", "ModType", l);
            return l.substr(tab + 1, star - tab - 1);
        },
        m_upMutex, m_modType);
}

std::string TUpholeModem::sGetVoltageRatio(double downholeVoltage) {
    const double u = dGetVoltage();
    if (bIsMarker(u, UNSET) || bIsMarker(downholeVoltage, UNSET))
        return "-";
    // Hardware 2 or lower uses a fixed divisor of 100, while later hardware divides by this
    // modem's own voltage. For example, hardware 3 with its own voltage at 40 and a downhole
    // voltage of 30 gives 75.
    const double divisor = dGetHardware() <= 2 ? 100.0 : u;
    double ratio = 99.9;
    // A divisor near zero leaves the capped value 99.9, and the result is then held within 0 to
    // 99.9.
    if (divisor > 0.000001)
        ratio = downholeVoltage * 100 / divisor;
    if (ratio > 99.9)
        ratio = 99.9;
    if (ratio < 0)
        ratio = 0;
    return sFixed(ratio, 1);
}

std::string TUpholeModem::sGetLineStateName(int32_t state) {
    if (state < 0 || state >= 9)
        return "UNKNOWN";
    return kLineStateNames[state];
}

std::string TUpholeModem::sGetLineState() {
    return sGetLineStateName(iGetLineState());
}

bool TUpholeModem::bIsLineLive() {
    return iGetLineState() == lsLive;
}
bool TUpholeModem::bIsLineOpen() {
    return iGetLineState() == lsOpen;
}
bool TUpholeModem::bIsLineDisconnected() {
    return iGetLineState() == lsDisconnected;
}

bool TUpholeModem::bIsLinkOn() {
    const int32_t s = iGetLinkState();
    // A link state that has not yet been read counts as on.
    return s == lkOn || s == lkNotRead;
}

int32_t TUpholeModem::iGetLineState() {
    return locked(m_upMutex, [&] { return m_lineState; });
}

int32_t TUpholeModem::iGetLinkState() {
    return locked(m_upMutex, [&] { return m_linkState; });
}

std::string TUpholeModem::sGetModType() {
    return locked(m_upMutex, [&] { return m_modType; });
}

void TUpholeModem::vSetLineState(int32_t state) {
    locked(m_upMutex, [&] { m_lineState = state; });
}
