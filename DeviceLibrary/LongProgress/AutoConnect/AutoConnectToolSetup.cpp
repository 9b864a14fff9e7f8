// The tool setup of the auto-connect worker (TAutoConnectThread): once the
// link is open and it is known how the tool hangs on it, the tool is woken,
// its status read, the communication modes aligned on both sides, its digest
// and system information read, its log offered for download when fatal flags
// are set, and, unless it is surveying, its transient flags cleared, the
// calibration loaded and the tool cache kept.

#include <functional>
#include <memory>

#include "DeviceLibrary/Connections/Communicator.h"
#include "DeviceLibrary/Connections/ConnExceptions.h"
#include "DeviceLibrary/Connections/ConnectionState.h"
#include "DeviceLibrary/Logging/LogFile.h"
#include "DeviceLibrary/Logging/LogManager.h"
#include "DeviceLibrary/LongProgress/AutoConnect/AutoConnectExceptions.h"
#include "DeviceLibrary/LongProgress/AutoConnect/AutoConnectForm.h"
#include "DeviceLibrary/LongProgress/AutoConnect/AutoConnectTexts.h"
#include "DeviceLibrary/LongProgress/AutoConnect/AutoConnectThread.h"
#include "DeviceLibrary/Packets/DigestHeaderPacket.h"
#include "DeviceLibrary/Packets/StatusPacket.h"
#include "DeviceLibrary/Public/QZCommunicator.h"
#include "DeviceLibrary/Public/QZTerminalCommand.h"
#include "DeviceLibrary/QZCommunicators/ConnectionManager.h"
#include "DeviceLibrary/QZCommunicators/QZSystemUpdate.h"
#include "DeviceLibrary/ToolInfo/QZTool.h"
#include "DeviceLibrary/ToolInfo/ToolCache.h"
#include "Platform/DateTime.h"
#include "Platform/Dialogs.h"
#include "Platform/Paths.h"
#include "Platform/Text.h"

using namespace Autoconnectrs;

namespace {

constexpr const char* LOG_SOURCE = "LongProgress\\AutoConnect\\AutoConnectThread";

/// A read (a packet, the tool log) whose reply does not come in time counts
/// as not read, as one that comes garbled does; a cancel, a closed or broken
/// link pass on.
bool bReadPacket(TLogFile* log, const std::function<bool()>& read) {
    try {
        return read();
    } catch (const ERxTimedOut& e) {
        log->vLogError(e.message(), LOG_SOURCE, __LINE__);
        return false;
    }
}

} // namespace

bool TAutoConnectThread::bSetUpTool(ICommunicator* comm, bool wake, const TStatusPacket* status,
                                    TQZTool& tool) {
    m_form.vAddNote(_SettingUpTool);
    if (wake) {
        m_form.vAddNote(_WakingTool, 6);
        if (bWakeTool(comm))
            m_form.vAddSuccess(_ToolAwake);
        else
            m_form.vAddWarning(_ToolNotAwake);
    }

    // A status handed in (the serial wake-up read one) is used as it is.
    const std::unique_ptr<TStatusPacket> owned =
        status ? std::make_unique<TStatusPacket>(*status) : std::make_unique<TStatusPacket>();
    TStatusPacket& packet = *owned;
    if (!status) {
        m_form.vAddNote(_GettingToolStatus, 14);
        if (!bReadPacket(m_log, [&] { return packet.bGetPacket(comm, 3); })) {
            m_form.vAddFailure(_NoToolStatus);
            throw EAbortAutoConnect(_ErrorMessage7);
        }
        m_form.vAddSuccess(_GotToolStatus);
    }

    m_form.vAddSuccess(_TalkingToTool);
    m_form.vAddNote(_SynchronizingCommunication, 14);
    if (!bSynchronize(comm, packet, tool)) {
        m_form.vAddFailure(_FailedSynchronize);
        throw EAbortAutoConnect(_ErrorMessage7);
    }
    m_form.vAddSuccess(_CommunicationSynchronized);

    vReadDigest(comm, tool);
    vRetrieveFatalFlagLog(comm, tool);
    vReadSystemInfo(comm, tool);

    if (m_form.connectionManager().bIsSurveyRunning()) {
        m_form.vMarkSetUp();
        return true;
    }

    const std::string dataFolder = TLogManager::pGetInstance()->sGetFolder();
    vLoadToolCache(dataFolder, tool);
    m_form.vAddNote(_ToolSystemFlagsClear);
    if (tool.bAskClearTransientFlags()) {
        m_form.vAddNote("Clearing transient flags on tool");
        if (!bClearToolFlags(comm)) {
            m_form.vAddFailure(_FailedClearSystemFlags);
            throw EAbortAutoConnect(_ErrorMessage9);
        }
        m_form.vAddSuccess("Flags cleared");
        vReadDigest(comm, tool);
    } else {
        m_form.vAddNote("No transient flags to clear on tool");
    }

    m_form.vAddNote("Updating calibration", 50);
    if (tool.bLoadCalibration(comm))
        m_form.vAddSuccess("Calibration updated");
    else
        // The measurements cannot be processed without one; the survey start
        // checks again.
        m_form.vAddWarning("Calibration not loaded");
    vSaveToolCache(dataFolder, tool);
    m_form.vMarkSetUp();
    return true;
}

bool TAutoConnectThread::bSynchronize(ICommunicator* comm, TStatusPacket& status, TQZTool& tool) {
    if (!bWaitForSync(comm, status))
        return false;
    const bool wasSurveying = tool.bIsSurveyRunning();
    if (!bReconcileSurveyState(comm, status, tool))
        return false;
    if (wasSurveying && !tool.bIsSurveyRunning()) {
        // The tool was fetched back to its terminal (a serial connect does
        // so): its survey is over, and the operator must know before the
        // next measurement is refused.
        m_log->vLogWarning("Survey Ended By Reconnect", LOG_SOURCE, __LINE__);
        m_form.vAddWarning(_SurveyEndedByConnect);
    }
    // The link's terminal flag follows the tool as reconciled: a surveying
    // tool sends its packets in binary form, a tool at its terminal as text.
    if (tool.bIsSurveyRunning())
        comm->vTerminalModeOff();
    else
        comm->vTerminalModeOn();
    return true;
}

bool TAutoConnectThread::bWaitForSync(ICommunicator* comm, TStatusPacket& status) {
    if (status.bIsSynchronized())
        return true;
    bSyncCommModes(comm, status);
    m_form.vAddNote("Verifying communication has synchronized", 14);
    for (;;) {
        if (!bReadPacket(m_log, [&] { return status.bGetPacket(comm, 3); }))
            throw ENoToolStatusReply(_ErrorMessage5);
        if (status.bIsSynchronized())
            return true;
        if (iAsk("Could Not Synchronize With Tool",
                 std::string(_ErrorMessage5) +
                     "\r\n\r\nClick 'Yes' to retry\r\nClick 'No' to stopconnection.",
                 plat::MB_YESNO | plat::MB_ICONQUESTION) != plat::IDYES)
            return false;
        bSyncCommModes(comm, status);
    }
}

void TAutoConnectThread::vReadDigest(ICommunicator* comm, TQZTool& tool) {
    m_form.vAddNote(_GettingToolDigest, 14);
    TDigestHeaderPacket digest;
    if (!bReadPacket(m_log, [&] { return digest.bGetPacket(comm, 3); })) {
        m_form.vAddFailure(_NoToolDigest);
        throw EAbortAutoConnect(_ErrorMessage8);
    }
    tool.vSetDigest(digest.sGetSerialNumber(), digest.dGetFirmwareVersion(), digest.dGetHardwareVersion(),
                    digest.dGetMemoryUsed(), digest.iGetCalibrationChecksum(), digest.iGetSystemFlags(),
                    digest.iGetTimeOffset());
    m_log->vLogInfo("Tool Time Offset: " + plat::intToStr(digest.iGetTimeOffset()), LOG_SOURCE, __LINE__);
    m_form.vAddSuccess(_GotToolDigest);
    m_form.vAddSuccess(tool.sGetDigestSummary());
}

void TAutoConnectThread::vRetrieveFatalFlagLog(ICommunicator* comm, TQZTool& tool) {
    tool.vShowFlagWarnings();
    if (!tool.bHasFatalFlags())
        return;
    m_form.vAddFailure("Fatal Flags Set");
    if (!state().bIsDirect()) {
        m_form.vAddNote("Please download tool log next time tool is connected directly to computer.");
        return;
    }
    if (!tool.bIsNotSurveying()) {
        m_form.vAddNote("Please download tool log after stopping survey.");
        return;
    }
    const bool serial = comm->bIsSerial();
    const int32_t seconds = serial ? 120 : 10;
    const std::string estimate = serial ? "It may take up to several minutes to complete."
                                        : "It will take several seconds to complete.";
    if (iAsk("Retrieve Log From Tool?", "Do you want to get the tool log right now?\r\n" + estimate,
             plat::MB_YESNO | plat::MB_ICONQUESTION) != plat::IDYES)
        return;

    m_form.vAddNote("Getting log from tool", seconds);
    const std::string folder = plat::documentsFolder();
    const std::string logFile = sFlagsSetLogFileName(folder, tool.sGetSerialNumber());
    if (!bReadPacket(m_log, [&] { return bSaveToolLog(comm, logFile); })) {
        // Nothing was read: there is nothing to bundle and nothing received.
        // The connection goes on; what is left of the log is discarded.
        comm->vFlushRxQuiet();
        m_form.vAddFailure("Failed to get log from tool.");
        return;
    }
    const std::string archive = plat::path::combine(
        folder, "AllLogs#" + plat::formatDateTime("yy-mm-dd hhnnss", plat::now()) + ".zip");
    try {
        TLogManager::pGetInstance()->vArchiveLogs({logFile}, archive);
    } catch (const plat::Exception& e) {
        // The tool log stays where it was saved; only the bundle is missing.
        m_log->vLogError(e.message(), LOG_SOURCE, __LINE__);
        m_form.vAddSuccess("Received log from tool.");
        m_form.vAddWarning("Logs not archived: " + e.message());
        m_form.vAddSuccess(logFile);
        return;
    }
    m_form.vAddSuccess("Received log from tool.");
    m_form.vShowMessageBox("Log files received and saved to:\r\n" + archive);
    m_form.vAddSuccess(archive);
}

void TAutoConnectThread::vReadSystemInfo(ICommunicator* comm, TQZTool& tool) {
    m_form.vAddNote(_SystemInfoUpdate, 14);
    TQZSystemUpdate update;
    if (!bReadPacket(m_log, [&] { return update.bUpdate(comm, tool, 3); })) {
        m_form.vAddFailure(_FailedSystemInfo);
        throw EAbortAutoConnect(_ErrorMessage14);
    }
    m_form.vAddSuccess(_UpdatedSystemInfo);
    m_form.vAddNote(tool.sGetSystemSummary());
}
