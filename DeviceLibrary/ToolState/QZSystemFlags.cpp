/*
 * Holds the tool's 32-bit system flag word under its own mutex and turns it into fault tests and
 * operator messages. The word is active-low: a cleared bit is a raised flag. Two fixed bit orders
 * split the flags into fatal and transient lists. Each message builder takes the lock once and
 * renders its lists and the word from that one reading, so a message never mixes two words.
 */
#include "DeviceLibrary/ToolState/QZSystemFlags.h"

#include "DeviceLibrary/Support/MXLock.h"
#include "Platform/Text.h"

namespace {
// The order in which fatal flags are listed; each entry's text is wrapped in ## markers and ends
// with CR LF.
constexpr int kFatalOrder[] = {0, 5, 7, 8, 10, 11, 16, 17, 31};
// The order in which transient flags are listed, which is not ascending. Their texts already carry
// their own markers, fix lines and CR LF, so they are appended as they are.
constexpr int kTransientOrder[] = {6, 13, 15, 20, 18, 19, 21};

// A bit is raised when it is 0 (the word is active-low).
bool bRaised(uint32_t word, int bit) {
    // The word 0xFFFFFFFE raises only bit 0, since that is its one cleared bit.
    return (word & (1u << bit)) == 0;
}

std::string sWordText(uint32_t word) {
    // The word in hex, padded to width 8, after 0x, as used in the messages' error codes.
    return "0x" + plat::intToHex(word, 8);
}

std::string sFatalListOf(uint32_t word) {
    std::string list;
    for (int bit : kFatalOrder)
        if (bRaised(word, bit))
            list += std::string("## ") + TQZSystemFlags::pGetBitText(bit) + " ##\r\n";
    return list;
}

std::string sTransientListOf(uint32_t word) {
    std::string list;
    for (int bit : kTransientOrder)
        if (bRaised(word, bit))
            list += TQZSystemFlags::pGetBitText(bit);
    return list;
}

bool bHasFatal(uint32_t word) {
    // True when any bit of the fatal mask is cleared in the word; a word with every mask bit set
    // has no fatal flag.
    return (word & TQZSystemFlags::FATAL_MASK) != TQZSystemFlags::FATAL_MASK;
}
bool bHasTransient(uint32_t word) {
    return (word & TQZSystemFlags::TRANSIENT_MASK) != TQZSystemFlags::TRANSIENT_MASK;
}
} // namespace

// Gives the text for one flag bit as it appears in the lists. Every bit in the two orders has a
// case, and any other bit gives an empty string.
const char* TQZSystemFlags::pGetBitText(int bit) {
    switch (bit) {
    case 0:
        return "Clock crystal failure.";
    case 5:
        return "Data memory failure.";
    case 6:
        return "## Motor startup issue. May have been caused by low batteries in the past. ##\r\n"
               "    - FIX: Change batteries.\r\n";
    case 7:
        return "Accelerometer communication failure.";
    case 8:
        return "Rate gyro communication failure.";
    case 10:
        return "Tool may have suffered water ingress.";
    case 11:
        return "Tool temperature has exceeded maximum.";
    case 13:
        return "## Motion detection sensor has failed. May have been caused by temporary sensor error. "
               "##\r\n";
    case 15:
        return "## Possible FLASH memory corruption. Tool may not be fully operational. Please contact "
               "customer "
               "support. ##\r\n";
    case 16:
        return "Data Memory Failure.";
    case 17:
        return "NS Gyro Communication Failure.";
    case 18:
        return "## State backup battery may be exhausted. ##\r\n"
               "   - FIX: Clear flag and leave tool unpowered overnight. If flag is set again, battery must "
               "be "
               "replaced.\r\n";
    case 19:
        return "## Real-time clock problem. ##\r\n"
               "   - FIX: Clear flag and leave tool unpowered overnight. If flag is set again, battery must "
               "be "
               "replaced.\r\n";
    case 20:
        return "## Tool reset on high-power demand. May have been caused by low batteries in the past. ##\r\n"
               "   - FIX: Change batteries.\r\n"
               "   - FIX: Check power connections.\r\n";
    case 21:
        return "## Unidentified transient system fault reported by the tool. ##\r\n"
               "   - FIX: Clear flag. If flag is set again, please contact customer support.\r\n";
    case 31:
        return "Firmware fault.";
    default:
        return "";
    }
}

void TQZSystemFlags::vReset() {
    // RESET_VALUE goes through vSet, so it is written under the lock like any other value.
    vSet(RESET_VALUE);
}

void TQZSystemFlags::vSet(uint32_t flagWord) {
    locked(m_mutex, [&] { m_flagWord = flagWord; });
}

uint32_t TQZSystemFlags::iGet() const {
    return locked(m_mutex, [&] { return m_flagWord; });
}

bool TQZSystemFlags::bHasFatalFlags() const {
    return bHasFatal(iGet());
}
bool TQZSystemFlags::bHasTransientFlags() const {
    return bHasTransient(iGet());
}
std::string TQZSystemFlags::sGetFlagWordText() const {
    return sWordText(iGet());
}

std::string TQZSystemFlags::sGetFatalList() const {
    return locked(m_mutex, [&] { return sFatalListOf(m_flagWord); });
}

std::string TQZSystemFlags::sGetTransientList() const {
    return locked(m_mutex, [&] { return sTransientListOf(m_flagWord); });
}

std::string TQZSystemFlags::sGetFatalText() const {
    TMXLock lock(m_mutex);
    // With no fatal flag raised the text is empty, so an empty result means there is nothing to
    // report.
    if (!bHasFatal(m_flagWord))
        return {};
    return "ERROR - Fatal System Flags Have Been Set:\r\n\r\n" + sFatalListOf(m_flagWord) +
           "\r\nTool May Not Be Fully Operational. Please Contact Customer Support.\r\n\r\nError Code: {" +
           sWordText(m_flagWord) + "}\r\n";
}

std::string TQZSystemFlags::sGetTransientText() const {
    TMXLock lock(m_mutex);
    return "WARNING - Possibly Fatal System Flag Has Been Set:\r\n\r\n" + sTransientListOf(m_flagWord) +
           "\r\n\r\nError Code: {" + sWordText(m_flagWord) + "}\r\n";
}

std::string TQZSystemFlags::sGetClearQuestionText() const {
    TMXLock lock(m_mutex);
    return "WARNING - Possibly Fatal System Flag Has Been Set:\r\n\r\n" + sTransientListOf(m_flagWord) +
           "\r\nClick 'Yes' to clear flag(s). If this message appears repeatedly after clearing the flag, "
           "please "
           "contact Customer Support.\r\n\r\nError Code: {" +
           sWordText(m_flagWord) + "}\r\n";
}

std::string TQZSystemFlags::sGetContinueQuestionText() const {
    // Lists the fatal flags first, then the transient ones, from one locked reading of the word.
    return locked(m_mutex, [&] {
        return "Flag(s) have been set on the tool which may mean that the tool is not fully "
               "operational!\r\n" +
               sFatalListOf(m_flagWord) + "\r\n" + sTransientListOf(m_flagWord) +
               "\r\n\r\nAre you sure you want to continue?\r\n";
    });
}
