/*
 * Drives the tool's terminal dialogue over a communicator. It reads bracketed prompt numbers,
 * answers prompts with echoed text, answers the skill question through a process-wide formula,
 * wakes the tool, aborts to its main prompt, resets it, and brings the link's prefix and
 * one's-complement modes in line with a status packet. The prompt reader returns sentinel values
 * instead of throwing when the question mark or the digits are missing. The formula must be
 * installed with vSetSkillAnswerFormula before the tool asks; until then the question is refused.
 */
#include "DeviceLibrary/Public/QZCommunicator.h"

#include <cstring>
#include <mutex>
#include <utility>

#include "DeviceLibrary/Connections/Communicator.h"
#include "DeviceLibrary/Connections/ConnExceptions.h"
#include "DeviceLibrary/Logging/LogManager.h"
#include "DeviceLibrary/Packets/StatusPacket.h"
#include "DeviceLibrary/ToolState/QZState.h"
#include "Platform/Clock.h"
#include "Platform/Exceptions.h"
#include "Platform/Text.h"

namespace {

/// Fixed waits of the dialogue, in milliseconds.
constexpr uint32_t PROMPT_PART_MS = 3000;
constexpr uint32_t WAKE_MS = 5000;
constexpr uint32_t RESET_PAUSE_MS = 1000;
constexpr uint32_t MODE_SWITCH_PAUSE_MS = 10;
// bAbortToPrompt sends its abort at most this many times.
constexpr int ABORT_TRIES = 4;

bool bAllDigits(const uint8_t* text, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}

int32_t iDigitsValue(const uint8_t* text, size_t n) {
    int32_t v = 0;
    for (size_t i = 0; i < n; ++i)
        v = v * 10 + (text[i] - '0');
    return v;
}

// Example: digits 3 accepts "042" and raises EArgumentOutOfRangeException for "1234".
std::string sCheckedWidth(std::string text, int32_t digits) {
    if (static_cast<int64_t>(text.size()) > digits)
        throw plat::EArgumentOutOfRangeException("Parameter too large. Must be less than " +
                                                 plat::intToStr(digits) + " digits long: " + text);
    return text;
}

/// The process-wide skill answer formula (none until installed).
struct SkillFormula {
    std::mutex mutex;
    TSkillAnswerFormula formula;
};

SkillFormula& skillFormula() {
    static SkillFormula s;
    return s;
}

void vLogSoftwareError(const std::string& text, int line) {
    if (TLogFile* log = TLogManager::pGetInstance()->pGetSoftwareLog())
        log->vLogError(text, __FILE__, line);
}

/// Reads one character of the skill question.
uint8_t ucReadQuestionChar(ICommunicator* comm) {
    uint8_t c[2] = {};
    comm->vRxNumChars(c, 1, PROMPT_PART_MS);
    return c[0];
}

} // namespace

// The value is scaled before formatting, and the text must fit within digits characters.
std::string sFormatFloatParameter(double value, int32_t scale, int32_t digits) {
    const std::string picture(static_cast<size_t>(digits > 0 ? digits : 1), '0');
    return sCheckedWidth(plat::formatFloat(picture, value * scale, '.'), digits);
}

std::string sFormatIntParameter(int32_t value, int32_t digits) {
    return sCheckedWidth(plat::intToStrPadded(value, digits > 0 ? digits : 1), digits);
}

// Example: "?[042]" gives 42. A missing '?' gives QZ_PROMPT_NO_QUESTION, a non-digit among the
// three gives QZ_PROMPT_NOT_A_NUMBER, and a missing ']' is ignored.
uint16_t iReadPromptNumber(ICommunicator* comm, bool expectQuestion) {
    if (expectQuestion) {
        try {
            comm->vExpectChar('?', 1);
        } catch (const ERxConn&) {
            return QZ_PROMPT_NO_QUESTION;
        }
    }
    comm->vRxExpectChar('[', PROMPT_PART_MS);
    uint8_t number[4] = {};
    comm->vRxNumChars(number, 3, PROMPT_PART_MS);
    // Exactly three decimal digits: a blank, a sign or a hex digit is no
    // prompt number the tool sends.
    if (!bAllDigits(number, 3))
        return QZ_PROMPT_NOT_A_NUMBER;
    try {
        comm->vRxExpectChar(']', PROMPT_PART_MS);
    } catch (const ERxConn&) {
    }
    return static_cast<uint16_t>(iDigitsValue(number, 3));
}

bool bIsAtPrompt(ICommunicator* comm, uint16_t number, bool expectQuestion) {
    return iReadPromptNumber(comm, expectQuestion) == number;
}

// The buffer has one byte more than the read may fill, so the text stays NUL-terminated. The
// prompt counts as the main one only when the text from its first '[' begins with "[000]".
bool bIsAtMainPrompt(ICommunicator* comm) {
    comm->vExpectChar('>', 1);
    uint8_t buffer[11] = {};
    comm->vReadUntilChar(']', buffer, 10, 1);
    const std::string text(reinterpret_cast<const char*>(buffer));
    const size_t open = text.find('[');
    return open != std::string::npos && text.compare(open, 5, "[000]") == 0;
}

void vSetSkillAnswerFormula(TSkillAnswerFormula formula) {
    SkillFormula& s = skillFormula();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.formula = std::move(formula);
}

bool bAnswerSkillQuestion(ICommunicator* comm) {
    // The question: a character, two digits, a character, one digit, a
    // character; only the digits are looked at.
    ucReadQuestionChar(comm);
    uint8_t first[3] = {};
    comm->vRxNumChars(first, 2, PROMPT_PART_MS);
    if (!bAllDigits(first, 2))
        return false;
    ucReadQuestionChar(comm);
    uint8_t second[2] = {};
    comm->vRxNumChars(second, 1, PROMPT_PART_MS);
    if (!bAllDigits(second, 1))
        return false;
    ucReadQuestionChar(comm);

    // The formula is copied under the lock and called without it, so vSetSkillAnswerFormula is not
    // held up while the formula runs.
    TSkillAnswerFormula formula;
    {
        SkillFormula& s = skillFormula();
        std::lock_guard<std::mutex> lock(s.mutex);
        formula = s.formula;
    }
    if (!formula) {
        vLogSoftwareError("Tool asked the skill question; no answer formula is configured", __LINE__);
        return false;
    }
    // Example: a question "A12B3C" calls the formula with 12 and 3.
    const std::optional<int32_t> answer = formula(iDigitsValue(first, 2), iDigitsValue(second, 1));
    if (!answer || *answer < 0 || *answer > 999) {
        vLogSoftwareError("Tool asked the skill question; the answer formula gave no three-digit answer",
                          __LINE__);
        return false;
    }
    // An answer of 7 is sent as "007\r", and its four echoed bytes are read and discarded.
    const std::string text = plat::intToStrPadded(*answer, 3) + "\r";
    comm->vTxString(text);
    uint8_t echo[8] = {};
    comm->vReadNumChars(echo, static_cast<uint32_t>(text.size()), 1);
    return true;
}

// Reads back as many bytes as were sent and discards them; the result is always true.
bool bTxTextEchoed(ICommunicator* comm, const std::string& text) {
    comm->vTxText(text.c_str());
    // What vTxText sent: the text up to a NUL.
    const size_t sent = std::strlen(text.c_str());
    std::string echo(sent + 1, '\0');
    comm->vReadNumChars(reinterpret_cast<uint8_t*>(echo.data()), static_cast<uint32_t>(sent), 1);
    return true;
}

bool bAnswerPrompt(ICommunicator* comm, uint16_t number, const std::string& text, bool expectQuestion) {
    uint16_t prompt = iReadPromptNumber(comm, expectQuestion);
    // Only one skill question is answered; the prompt after it is read with its '?' expected.
    if (prompt == QZ_PROMPT_SKILL_QUESTION) {
        bAnswerSkillQuestion(comm);
        prompt = iReadPromptNumber(comm, true);
    }
    if (prompt == number) {
        bTxTextEchoed(comm, text);
        return true;
    }
    // Leave the prompt the tool shows: it goes back to its main prompt.
    comm->vTxChar('!');
    comm->vExpectChar('>', 1);
    comm->vExpectChar(']', 1);
    return false;
}

// The carriage return goes out in one's-complement form, and the restorer puts the link's flag
// back however the wait ends.
bool bWakeTool(ICommunicator* comm) {
    TConnectionStateRestorer scope(comm);
    comm->vSetOnesComplementFlag();
    comm->vTxChar('\r');
    try {
        comm->vRxExpectChar('>', WAKE_MS);
    } catch (const ERxConn&) {
        return false;
    }
    return true;
}

bool bAbortToPrompt(ICommunicator* comm) {
    TConnectionStateRestorer scope(comm);
    comm->vSetOnesComplementFlag();
    comm->vTerminalModeOn();
    // Only receive errors lead to another try; any other exception ends the loop and passes to the
    // caller.
    for (int attempt = 0; attempt < ABORT_TRIES; ++attempt) {
        try {
            comm->vTxCommand('!', ckControl);
            comm->vExpectChar('>', 2);
            comm->vExpectChar(']', 1);
            return true;
        } catch (const ERxConn&) {
        }
    }
    return false;
}

bool bResetToTerminalMode(ICommunicator* comm) {
    comm->vTerminalModeOn();
    bAbortToPrompt(comm);
    // Flushing before and after the pause discards whatever the abort left and whatever arrives
    // during the pause, so the reset's answer is read on its own.
    comm->bFlushRx();
    plat::Sleep(RESET_PAUSE_MS);
    comm->bFlushRx();
    comm->vTxCommand('r', ckTerminal);
    if (!bIsAtMainPrompt(comm))
        return false;
    comm->bFlushRx();
    return true;
}

bool bSyncCommModes(ICommunicator* comm, const TStatusPacket& status) {
    // The link first takes the modes the tool reports, so the switch commands below go out in the
    // form the tool currently uses.
    status.bIsPrefixMode() ? comm->vPrefixModeOn() : comm->vPrefixModeOff();
    status.bIsOnesComplementMode() ? comm->vSetOnesComplementFlag() : comm->vClearOnesComplementFlag();
    // At its terminal the tool confirms a switch with ">]"; away from it the
    // switch is only given a moment.
    auto waitForSwitch = [&] {
        if (status.bIsTerminalMode())
            comm->vExpectChar(']', 1);
        else
            plat::Sleep(MODE_SWITCH_PAUSE_MS);
    };
    // One's complement is switched on before prefix mode, and each link flag changes only after
    // the tool's switch has been waited for. The result is always true.
    if (!status.bIsOnesComplementMode()) {
        comm->vTxCommand('[', ckControl);
        waitForSwitch();
        comm->vSetOnesComplementFlag();
    }
    if (!status.bIsPrefixMode()) {
        comm->vTxCommand('{', ckControl);
        waitForSwitch();
        comm->vPrefixModeOn();
    }
    return true;
}

bool bReconcileSurveyState(ICommunicator* comm, const TStatusPacket& status, TQZState& state) {
    TConnectionStateRestorer scope(comm);
    comm->vSetOnesComplementFlag();
    const bool surveying = state.bIsSurveyRunning();
    // A tool away from its terminal with no survey running here is sent back to its main prompt. A
    // tool at its terminal while a survey is still marked as running here has that survey stopped.
    // The other two cases change nothing.
    if (!status.bIsTerminalMode() && !surveying) {
        comm->vTxCommand('!', ckControl);
        comm->vExpectChar('>', 1);
        comm->vExpectChar(']', 1);
    }
    if (status.bIsTerminalMode() && surveying)
        state.vStopSurvey();
    return true;
}
