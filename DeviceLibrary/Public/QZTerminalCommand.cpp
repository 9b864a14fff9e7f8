/*
 * Drives the tool's terminal commands. Each one sends a control or letter command and answers the
 * numbered prompts through the QZCommunicator prompt helpers; most finish by reading the rest of
 * the main prompt, so the next command starts clean. Temporary link changes, such as plain form
 * for the survey name or the communication log being off while the tool log is read, sit inside a
 * TConnectionStateRestorer scope. The calibration upload switches one's complement off and back on
 * by hand.
 */
#include "DeviceLibrary/Public/QZTerminalCommand.h"

#include "DeviceLibrary/Connections/Communicator.h"
#include "DeviceLibrary/Connections/ConnExceptions.h"
#include "DeviceLibrary/Logging/LogManager.h"
#include "DeviceLibrary/Public/QZCommunicator.h"
#include "DeviceLibrary/Support/FileNames.h"
#include "Platform/Clock.h"
#include "Platform/DateTime.h"
#include "Platform/Paths.h"
#include "Platform/Text.h"

namespace {

constexpr uint8_t CTRL_C = 3;
constexpr uint8_t CTRL_L = 12;
constexpr uint8_t CTRL_V = 22;

constexpr uint16_t PROMPT_SURVEY_NAME = 202;
constexpr uint16_t PROMPT_PRE_WINDOW = 203;
constexpr uint16_t PROMPT_LEAVE_QUERY = 204;
constexpr uint16_t PROMPT_POST_WINDOW = 205;
constexpr uint16_t PROMPT_TIME = 901;
constexpr uint16_t PROMPT_CLEAR = 902;
constexpr uint16_t PROMPT_TOOL_LOG = 906;

/// Units the tool may take to send its calibration text.
constexpr uint16_t CALIBRATION_UNITS = 55;
/// The tool searches its memory for a survey name.
constexpr uint32_t QUERY_MS = 25000;
/// Characters of "%y-%m-%d %H:%M:%S".
constexpr uint32_t TIME_TEXT_LENGTH = 17;
/// The buffer and limit of one tool log line.
constexpr uint32_t LOG_LINE_MAX = 3000;

TLogFile* softwareLog() {
    return TLogManager::pGetInstance()->pGetSoftwareLog();
}

/// Reads one line into the list; false when it was empty after trimming.
bool bRxLine(ICommunicator* comm, std::vector<std::string>& lines) {
    // The buffer is one byte longer than the read limit and zero-filled, so c_str stops at the end
    // of what was read even when the limit is reached.
    std::string buffer(LOG_LINE_MAX + 1, '\0');
    comm->vReadUntilChar('\n', reinterpret_cast<uint8_t*>(buffer.data()), LOG_LINE_MAX, 1);
    lines.push_back(plat::trim(buffer.c_str()));
    return !lines.back().empty();
}

} // namespace

bool bRequestCalibration(ICommunicator* comm, std::string& text) {
    // Stale bytes are dropped so that the echoed 'N' is the first thing matched.
    comm->bFlushRx();
    comm->vTxCommand('N', ckTerminal);
    comm->vExpectChar('N', CALIBRATION_UNITS);
    std::string buffer(QZ_CALIBRATION_TEXT_MAX + 2, '\0');
    comm->vReadUntilChar('>', reinterpret_cast<uint8_t*>(buffer.data()), QZ_CALIBRATION_TEXT_MAX + 1,
                         CALIBRATION_UNITS);
    // Consumes the tail of the prompt up to ']' so it is not left for the next command.
    comm->vExpectChar(']', 1);
    text = buffer.c_str();
    return true;
}

bool bUploadCalibration(ICommunicator* comm, const uint8_t* data, int32_t count) {
    // The record goes out as raw bytes, so the complement must be off first; a refusal stops the
    // upload before anything is sent.
    if (!comm->bOnesComplementOff())
        throw EQZCommModeSwitchFailed("Could not switch to one's complement mode");
    comm->vTxCommand(CTRL_V, ckTerminal);
    comm->vExpectChar('?', 1);
    comm->vTxChar('Y');
    comm->vExpectChar('Y', 1);
    for (int32_t i = 0; data && i < count; ++i)
        comm->vTxChar(data[i]);
    const bool accepted = bIsAtMainPrompt(comm);
    if (!accepted && softwareLog())
        softwareLog()->vLogError("Calibration Upload Not Confirmed: No Main Prompt After The Data", __FILE__,
                                 __LINE__);
    // Switched back whether or not the tool confirmed, so a failed upload still leaves the link in
    // complemented form.
    comm->bOnesComplementOn();
    return accepted;
}

bool bClearToolFlags(ICommunicator* comm) {
    // After a failure the remaining letters are not tried; for example, a failed 'D' leaves 'F'
    // and 'R' untouched.
    for (const char letter : {'M', 'D', 'F', 'R'})
        if (!bClearToolFlag(comm, letter))
            return false;
    return true;
}

namespace {

bool bClearWithAnswer(ICommunicator* comm, const std::string& answer) {
    comm->vTxCommand(CTRL_C, ckTerminal);
    if (!bAnswerPrompt(comm, PROMPT_CLEAR, answer, true))
        return false;
    return bIsAtMainPrompt(comm);
}

} // namespace

bool bClearToolFlag(ICommunicator* comm, char letter) {
    return bClearWithAnswer(comm, std::string(1, letter));
}

bool bClearToolMemory(ICommunicator* comm) {
    return bClearWithAnswer(comm, "Y");
}

bool bSetToolTimeOnce(ICommunicator* comm) {
    // The format gives TIME_TEXT_LENGTH characters, which is the length read back below for the
    // comparison.
    const std::string sent =
        plat::formatDateTime("yy-mm-dd hh:nn:ss", plat::utcTime(plat::clock().nowUnix()));
    comm->vTxCommand('s', ckTerminal);
    // The answer's result is not used; success rests on the mark the tool sends next.
    bAnswerPrompt(comm, PROMPT_TIME, sent, true);
    uint8_t mark[2] = {};
    comm->vReadNumChars(mark, 1, 1);
    TLogFile* log = softwareLog();
    if (mark[0] == '.') {
        uint8_t held[TIME_TEXT_LENGTH + 1] = {};
        comm->vReadNumChars(held, TIME_TEXT_LENGTH, 1);
        const std::string tool(reinterpret_cast<const char*>(held));
        if (log) {
            if (tool != sent)
                log->vLogError("Returned Time Is Not Equal. Tool: " + tool + " - PC: " + sent, __FILE__,
                               __LINE__);
            else
                log->vLogInfo("Time Set: " + sent, __FILE__, __LINE__);
        }
        // A differing time has only been logged; the result depends on the main prompt alone.
        return bIsAtMainPrompt(comm);
    }
    if (log)
        log->vLogError("Time Could Not Be Set", __FILE__, __LINE__);
    // Drains up to 50 characters of whatever the tool sent in place of the mark, before the caller
    // may try again.
    uint8_t rest[52] = {};
    comm->iRxInput(rest, 50);
    return false;
}

bool bSetToolTime(ICommunicator* comm, int32_t tries) {
    for (int32_t attempt = 0; attempt < tries; ++attempt)
        if (bSetToolTimeOnce(comm))
            return true;
    return false;
}

bool bQuerySurvey(ICommunicator* comm, const std::string& name, const std::string& preWindow,
                  const std::string& postWindow) {
    comm->bFlushRx();
    comm->vTxCommand('Q', ckTerminal);
    if (!bAnswerPrompt(comm, PROMPT_PRE_WINDOW, preWindow, true))
        throw EQZCommNoResponse("No Pre-Window Prompt");
    if (!bAnswerPrompt(comm, PROMPT_POST_WINDOW, postWindow, true))
        throw EQZCommNoResponse("No Post-Window Prompt");
    {
        // The tool takes the name in plain form.
        TConnectionStateRestorer scope(comm);
        // Cleared only for this answer; the scope restores the complement flag before the tool's
        // reply is read.
        comm->vClearOnesComplementFlag();
        if (!bAnswerPrompt(comm, PROMPT_SURVEY_NAME, name, true))
            throw EQZCommNoResponse("No Survey Name Prompt");
    }
    comm->vRxExpectChar('.', QUERY_MS);
    uint8_t found = 0;
    comm->vRxUntilChar(std::string(">$"), found, QUERY_MS);
    return found == '$';
}

bool bSurveyNameExists(ICommunicator* comm, const std::string& name, bool expectQuestion) {
    if (bQuerySurvey(comm, name, "0040", "0040")) {
        // A stored name leads to prompt 204, which is answered with '!' to leave the query; if
        // that prompt does not come, one more '!' is sent before the main prompt is read.
        if (!bAnswerPrompt(comm, PROMPT_LEAVE_QUERY, "!", expectQuestion))
            comm->vTxChar('!');
        bIsAtMainPrompt(comm);
        return true;
    }
    // When the name is not found, the '>' of the main prompt has already been read; this consumes
    // the rest of the prompt up to ']'.
    comm->vExpectChar(']', 1);
    return false;
}

bool bRxLines(ICommunicator* comm, std::vector<std::string>& lines, int32_t count) {
    for (int32_t i = 0; i < count; ++i)
        bRxLine(comm, lines);
    return true;
}

bool bRxLinesUntilEmpty(ICommunicator* comm, std::vector<std::string>& lines) {
    // The loop body is empty: bRxLine appends each line itself, including the empty one that ends
    // the loop.
    while (bRxLine(comm, lines)) {
    }
    return true;
}

bool bGetToolLog(ICommunicator* comm, std::vector<std::string>& lines) {
    comm->vTxCommand(CTRL_L, ckTerminal);
    if (!bAnswerPrompt(comm, PROMPT_TOOL_LOG, "R", true))
        return false;
    comm->vExpectChar('\n', 1);
    // The log's own text stays out of the communication log; the scope
    // switches the communication log on again however the read ends.
    TConnectionStateRestorer scope(comm);
    comm->vDisableLogging();
    // For example, a block of two header lines, then five lines and an empty one, adds eight
    // entries.
    for (int block = 0; block < 2; ++block) {
        bRxLines(comm, lines, 2);
        std::vector<std::string> more;
        bRxLinesUntilEmpty(comm, more);
        lines.insert(lines.end(), more.begin(), more.end());
    }
    comm->vExpectChar(']', 1);
    return true;
}

bool bSaveToolLog(ICommunicator* comm, const std::string& fileName) {
    std::vector<std::string> lines;
    if (!bGetToolLog(comm, lines))
        return false;
    if (const plat::WriteResult written = plat::saveLines(fileName, lines); !written) {
        if (TLogFile* log = softwareLog())
            log->vLogError(plat::withReason("Tool Log Could Not Be Saved: " + fileName, written.reason()),
                           __FILE__, __LINE__);
        return false;
    }
    return true;
}

std::string sFlagsSetLogFileName(const std::string& folder, const std::string& serialNumber) {
    return plat::path::combine(folder, sSafeFileName(serialNumber) + " Log - Flags Set.txt");
}
