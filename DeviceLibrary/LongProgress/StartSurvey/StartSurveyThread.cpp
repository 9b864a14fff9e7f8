/*
 * Drives the survey start from Execute: bStartSurvey runs bPrepareTool, which uses
 * bCheckCalibration, then repeats bSendStartParameters until one attempt succeeds, and only then
 * marks the tool surveying and takes the link out of terminal mode. Each step announces itself on
 * the form and ends in a success or failure line, so a false return stops the start with its
 * reason already shown. Exceptions that a step does not catch reach Execute, which turns them into
 * one failure line. The retry count is read afresh under the testing settings' mutex each time it
 * is needed.
 */
#include "DeviceLibrary/LongProgress/StartSurvey/StartSurveyThread.h"

#include <exception>
#include <string>

#include "DeviceLibrary/Kernel/CancellableWait.h"
#include "DeviceLibrary/Connections/Communicator.h"
#include "DeviceLibrary/Connections/ConnExceptions.h"
#include "DeviceLibrary/DeviceSettings/OptionSettings.h"
#include "DeviceLibrary/DeviceSettings/SettingsManager.h"
#include "DeviceLibrary/DeviceSettings/TestingSettings.h"
#include "DeviceLibrary/LongProgress/StartSurvey/StartSurveyForm.h"
#include "DeviceLibrary/Logging/LogFile.h"
#include "DeviceLibrary/Packets/DigestHeaderPacket.h"
#include "DeviceLibrary/Public/QZCommunicator.h"
#include "DeviceLibrary/Public/QZTerminalCommand.h"
#include "DeviceLibrary/QZCommunicators/SettingsUpdater.h"
#include "DeviceLibrary/QZCommunicators/SurveyPrompts.h"
#include "DeviceLibrary/QZCommunicators/ToolCommands.h"
#include "DeviceLibrary/Support/MXLock.h"
#include "DeviceLibrary/SurveyData/CollectedData.h"
#include "DeviceLibrary/ToolInfo/QZTool.h"

namespace {
// Count-downs (seconds) the steps announce.
constexpr int32_t DIGEST_SECONDS = 14;
constexpr int32_t CLOCK_SECONDS = 20;
constexpr int32_t NAME_CHECK_SECONDS = 20;
constexpr int32_t CALIBRATION_SECONDS = 40;
constexpr int32_t PARAMETERS_SECONDS = 30;
constexpr int32_t SURVEY_MODE_SECONDS = 5;

/// Sends the abort and reads the main prompt; false when it did not come
/// (a tool that stays silent included). A cancel passes on.
bool bAbortAndCheckPrompt(ICommunicator* comm) {
    // The abort goes out before the read, so the prompt check sees the tool's answer to it; only
    // ERxConn errors become false, and every other exception reaches the caller.
    comm->vTxCommand('!', ckControl);
    try {
        return bIsAtMainPrompt(comm);
    } catch (const ERxConn&) {
        return false;
    }
}
} // namespace

TStartSurveyThread::TStartSurveyThread(TStartSurveyForm& form) : m_form(form), m_log(form.pGetLog()) {}

TStartSurveyThread::~TStartSurveyThread() {
    WaitFor();
}

int TStartSurveyThread::iRetryCount() const {
    const TTestingSettings& testing = *m_form.settingsManager().TestingSettings;
    // The testing settings are shared with the GUI thread, so RetryCount is read under their
    // mutex; a change made during the start applies from the next call.
    TMXLock lock(testing.GetMutex());
    return testing.RetryCount;
}

void TStartSurveyThread::Execute() {
    ICommunicator* comm = m_form.pGetCommunicator();
    try {
        // Bytes left over from before the window opened are dropped, so the first digest read sees
        // only its own reply; a terminate or link cancel already requested ends the run with no
        // line from the worker.
        comm->vFlushRxQuiet();
        if (Terminated() || bIsLinkCancelled(comm))
            return;
        bStartSurvey();
    } catch (const std::exception& e) {
        m_form.vAddFailure(std::string("Unexpected Error Occured: ") + e.what());
    }
}

bool TStartSurveyThread::bStartSurvey() {
    ICommunicator* comm = m_form.pGetCommunicator();
    TQZTool& tool = m_form.tool();
    TSettingsManager& settings = m_form.settingsManager();
    const bool wireline = m_form.bIsWireline();

    m_log->vLogInfo("Preparing For Survey", __FILE__, __LINE__);
    if (!bPrepareTool())
        return false;
    m_form.vAddNote("Starting survey. Sending parameters.");
    m_log->vLogVerbose("Entering Binary Survey Mode", __FILE__, __LINE__);

    // With RetryCount 2 the loop makes up to three attempts (0, 1, 2) and stops at the first true;
    // a count of 0 still makes one attempt.
    const int retries = iRetryCount();
    bool started = false;
    for (int attempt = 0; !started && attempt <= retries; ++attempt)
        started = bSendStartParameters();
    if (!started) {
        m_form.vAddWarning("Could not start survey. Invalid survey parameters used.");
        m_log->vLogWarning("Could Not Start Survey. Invalid Parameters", __FILE__, __LINE__);
        return false;
    }

    // The tool is marked surveying before the reply is read, because from here on the tool sends
    // binary packets and the link must no longer expect text.
    tool.vStartSurvey(wireline);
    comm->vTerminalModeOff();
    // The tool sends the survey parameters it now runs with on its own; a
    // packet that does not come is kept as "No Packet".
    TSettingsUpdater reply;
    try {
        reply.bRxPacket(comm);
    } catch (const ERxTimedOut& e) {
        m_log->vLogWarning(std::string("No Survey Parameters From Tool: ") + e.what(), __FILE__, __LINE__);
    }
    // Each start that gets this far adds one settings entry to the collected data, whether or not
    // the tool's packet arrived.
    m_form.collectedData().vAddSettingsUpdate(reply.sGetPacketText());
    m_form.vAddSuccess("Survey started.");

    if (wireline) {
        TLogFile* packets = m_form.pGetPacketsLog();
        packets->vLogRaw("===== Wireline Survey Started =====");
        packets->vLogRaw(tool.sGetDigestSummary());
        packets->vLogRaw(";" + tool.GetCalibration().sGetCalData());
    }
    m_form.vAddNote("Updating survey parameters.", PARAMETERS_SECONDS);
    // Only a QZ1 tool gets this settings update, and its result is not checked, so a failed update
    // still leaves the survey counted as started.
    if (tool.bIsQZ1())
        TSettingsUpdater().bUpdate(comm, settings);
    m_log->vLogInfo("===== Survey Started =====", __FILE__, __LINE__);
    settings.OptionSettings->vSetOverwriteConfirmed(true);
    return true;
}

bool TStartSurveyThread::bPrepareTool() {
    ICommunicator* comm = m_form.pGetCommunicator();
    TQZTool& tool = m_form.tool();

    m_log->vLogVerbose("Updating Tool Information", __FILE__, __LINE__);
    m_form.vAddNote("Update tool details.", DIGEST_SECONDS);
    TDigestHeaderPacket digest;
    // The digest is read again rather than reused from the connect, so the flags and memory use
    // checked below are current; iRetryCount sets the number of tries.
    if (!digest.bGetPacket(comm, iRetryCount())) {
        m_log->vLogError("Could Not Get Tool Information", __FILE__, __LINE__);
        m_form.vAddFailure("Could not communicate with tool.");
        return false;
    }
    tool.vSetDigest(digest.sGetSerialNumber(), digest.dGetFirmwareVersion(), digest.dGetHardwareVersion(),
                    digest.dGetMemoryUsed(), digest.iGetCalibrationChecksum(), digest.iGetSystemFlags(),
                    digest.iGetTimeOffset());
    m_form.vAddSuccess("Tool details updated.");
    m_form.vAddNote(tool.sGetDigestSummary());

    m_log->vLogVerbose("Checking System Flags", __FILE__, __LINE__);
    // A false answer stops the start before the tool's clock or calibration is changed.
    if (!tool.bAskContinueWithFlags()) {
        m_log->vLogWarning("Fatal Flags Set. Aborting Survey Start", __FILE__, __LINE__);
        m_form.vAddFailure("Fatal flags are set. Tool might not operate correctly.");
        m_form.vAddFailure("Aborting start survey.");
        return false;
    }
    m_log->vLogVerbose("Checking Tool Memory", __FILE__, __LINE__);
    if (tool.bIsMemoryAlmostFull()) {
        m_log->vLogWarning("Tool Memory Full", __FILE__, __LINE__);
        m_form.vAddFailure("Tool memory full. Please clear memory.");
        return false;
    }

    m_log->vLogVerbose("Setting Tools Time", __FILE__, __LINE__);
    m_form.vAddNote("Setting tools time", CLOCK_SECONDS);
    if (!bSetToolTime(comm, iRetryCount())) {
        m_form.vAddFailure("Could not set tool's time. Check communication.");
        m_log->vLogError("Could Not Set Tools Time", __FILE__, __LINE__);
        return false;
    }
    m_form.vAddSuccess("Time set");

    if (!bCheckCalibration())
        return false;

    m_form.vAddNote("Checking for survey name on tool.", NAME_CHECK_SECONDS);
    m_log->vLogVerbose("Checking Survey Name", __FILE__, __LINE__);
    bool exists = false;
    // A tool-level error reports its text and returns false, while a link-level error adds hints
    // about crowded memory and is rethrown to Execute, which adds a generic failure line.
    try {
        exists =
            bSurveyNameExists(comm, m_form.settingsManager().sGetSurveyNameParam(), tool.bFirmwareAbove416());
    } catch (const EQZCommException& e) {
        m_log->vLogError(std::string("Survey Name Check Failed: ") + e.what(), __FILE__, __LINE__);
        m_form.vAddFailure(e.what());
        return false;
    } catch (const EConnException& e) {
        m_log->vLogError(std::string("Communication Error: ") + e.what(), __FILE__, __LINE__);
        m_form.vAddFailure(e.what());
        m_form.vAddFailure("May be caused by too many surveys stored on tool.");
        m_form.vAddFailure("Try clearing tool's memory and restarting survey.");
        throw;
    }
    if (exists) {
        m_form.vAddFailure("Survey name already exists on tool. Clear memory or enter a new name.");
        m_log->vLogInfo("Survey Name Already Exists Aborting Start Survey", __FILE__, __LINE__);
        return false;
    }
    m_form.vAddSuccess("Survey name used.");
    return true;
}

bool TStartSurveyThread::bCheckCalibration() {
    TQZTool& tool = m_form.tool();
    if (tool.bCalibrationMatchesTool()) {
        m_form.vAddSuccess("Calibration already active.");
        m_log->vLogVerbose("Calibration Already Active", __FILE__, __LINE__);
        return true;
    }
    m_log->vLogVerbose("Getting Tool Calibration", __FILE__, __LINE__);
    m_form.vAddNote("Getting tool calibration which may take a while.", CALIBRATION_SECONDS);
    // The load's own result is ignored; success is decided by checking the match again, so a load
    // that completes without giving the tool's calibration still fails.
    tool.bLoadCalibration(m_form.pGetCommunicator());
    if (!tool.bCalibrationMatchesTool()) {
        m_log->vLogError("Could Not Get Calibration", __FILE__, __LINE__);
        m_form.vAddFailure("Could not load calibration.");
        return false;
    }
    m_form.vAddSuccess("Calibration loaded successfully");
    m_log->vLogInfo("Calibration Loaded Successfully", __FILE__, __LINE__);
    return true;
}

bool TStartSurveyThread::bSendStartParameters() {
    ICommunicator* comm = m_form.pGetCommunicator();
    vSendStartSurvey(comm, m_form.bIsWireline());
    m_log->vLogInfo("Sending Starting Parameters", __FILE__, __LINE__);
    m_form.vShowStep("Sending starting parameters.", 0);
    // prompt is declared outside the loop so that the failure line can name the prompt being
    // answered; a tool that keeps prompting is answered MAX_PROMPTS (25) times, and the attempt
    // then goes on as if it were complete.
    int prompt = 1;
    try {
        for (; prompt <= MAX_PROMPTS; ++prompt) {
            // A false from bAnswerSurveyPrompt ends the prompts normally; only an EQZCommException
            // makes the attempt fail.
            if (!bAnswerSurveyPrompt(comm, m_form.settingsManager()))
                break;
            // The step shows how many prompts have been answered so far: after the third answer it
            // reads 3.
            m_form.vSetStepNumber(prompt);
        }
    } catch (const EQZCommException& e) {
        // Back to the terminal; the next attempt starts over with the start
        // command.
        bAbortAndCheckPrompt(comm);
        bAbortAndCheckPrompt(comm);
        m_form.vAddFailure("Failed to send parameter " + std::to_string(prompt));
        m_form.vAddFailure(e.what());
        m_log->vLogError(e.what(), __FILE__, __LINE__);
        return false;
    }
    m_form.vAddSuccess("Parameters sent.");
    m_form.vAddLine("Waiting for tool to switch to survey mode.", TLongProgress::lkSuccess,
                    SURVEY_MODE_SECONDS);
    // Stop ends the wait at once.
    vSleepUnlessCancelled(comm, SURVEY_MODE_SWITCH_MS, 100, [this] { return Terminated(); });
    return true;
}
