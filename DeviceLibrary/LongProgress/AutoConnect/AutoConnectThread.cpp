/*
 * Runs the connection sequence on the worker thread in passes: each pass flushes the link, stops
 * on a cancel, applies the window's port choice and connects. A direct tool is set up at once.
 * Otherwise the modem status update runs first, with the line checks hooked into its steps,
 * followed by the tool-power check, and every power change throws ERestartAutoConnect so that the
 * next pass sees the new state. Aborts and unexpected errors end the run with a failure line, and
 * questions block the worker until the operator answers.
 */
#include "DeviceLibrary/LongProgress/AutoConnect/AutoConnectThread.h"

#include <exception>

#include "DeviceLibrary/Connections/Communicator.h"
#include "DeviceLibrary/Connections/ConnectionState.h"
#include "DeviceLibrary/Logging/LogFile.h"
#include "DeviceLibrary/LongProgress/AutoConnect/AutoConnectExceptions.h"
#include "DeviceLibrary/LongProgress/AutoConnect/AutoConnectForm.h"
#include "DeviceLibrary/LongProgress/AutoConnect/AutoConnectTexts.h"
#include "DeviceLibrary/Packets/StatusPacket.h"
#include "DeviceLibrary/Public/ModemCommunicator.h"
#include "DeviceLibrary/Public/ModemExceptions.h"
#include "DeviceLibrary/QZCommunicators/ConnectionManager.h"
#include "DeviceLibrary/QZCommunicators/ToolWindows.h"
#include "DeviceLibrary/Support/UserResponse.h"
#include "DeviceLibrary/ToolInfo/QZTool.h"
#include "Platform/Dialogs.h"
#include "Platform/Text.h"

using namespace Autoconnectrs;

namespace {
// Given together with __LINE__ as the source of the worker's log lines.
constexpr const char* LOG_SOURCE = "LongProgress\\AutoConnect\\AutoConnectThread";
/// How long the tool may take to show its prompt after the modem powers it.
constexpr uint32_t POWER_UP_PROMPT_MS = 6000;
/// How long a tool woken with '!' on a serial link may take to answer.
constexpr uint32_t SERIAL_WAKE_MS = 2000;
} // namespace

TAutoConnectThread::TAutoConnectThread(TAutoConnectForm& form) : m_form(form), m_log(form.pGetLog()) {
    // The link starts each run closed, so the first pass opens it afresh through bReconnect.
    m_form.connectionManager().bDisconnect();
}

TAutoConnectThread::~TAutoConnectThread() {
    // Waits for Execute to return, so the thread never runs on after bRun has left the worker's
    // scope.
    WaitFor();
}

void TAutoConnectThread::Execute() {
    // Cleared once per run; within the run, only an operator's retry clears it again.
    vClearCancel();
    TConnectionManager& manager = m_form.connectionManager();
    for (;;) {
        // Drops bytes left over from an earlier pass or run before any command is sent.
        manager.sharedCommunicator()->vFlushRxQuiet();
        if (Terminated() || bIsCancelled())
            return;
        try {
            vSelectConnection();
            // The selection may have replaced the link object: hold the one
            // this pass talks through.
            const std::shared_ptr<ICommunicator> comm = manager.sharedCommunicator();
            // The result is not used: the form judges the run by its failure lines and its own
            // setup mark.
            bConnect(comm.get());
            return;
        } catch (const ERestartAutoConnect& e) {
            // An asked restart does not count toward MAX_AUTOMATIC_RESTARTS. The cancel flag is
            // cleared so that a Stop pressed earlier does not end the retried pass at once.
            if (e.bAsk()) {
                const int answer = iAsk("Error Message 11",
                                        std::string(_ErrorMessage11) +
                                            "\n\r\nClick 'Yes' to continue.\r\nClick 'No' to abort.",
                                        plat::MB_YESNO | plat::MB_ICONQUESTION);
                if (answer != plat::IDYES) {
                    m_form.vAddFailure("Connecting unsuccessfully. Further attempts stopped by user.");
                    return;
                }
                m_form.vAddWarning("Retrying connection attempt.");
                vClearCancel();
            } else if (m_automaticRestarts >= TAutoConnectForm::MAX_AUTOMATIC_RESTARTS) {
                // A tool that never comes up would otherwise switch the modem
                // power round and round.
                m_form.vAddFailure("Connection Failed: " + e.message() + " Stopped after " +
                                   plat::intToStr(m_automaticRestarts) + " automatic restarts.");
                return;
            } else {
                // With MAX_AUTOMATIC_RESTARTS at 3, the counter goes 1, 2, 3, and the fourth
                // automatic request ends the run with "Stopped after 3 automatic restarts."
                ++m_automaticRestarts;
            }
            // Counts every restart, asked or automatic; vTurnOnModemPower treats zero as the first
            // attempt at powering the tool.
            ++m_restartCount;
        } catch (const EAbortAutoConnect& e) {
            m_form.vAddFailure("Connection Failed: " + e.message());
            return;
        } catch (const std::exception& e) {
            m_form.vAddFailure(std::string("Unexpected Error Occured: ") + e.what());
            return;
        }
    }
}

// An empty port selects the D2XX link, AUTO_CONNECT_KEEP_LINK leaves the current link alone, and
// any other text opens that serial port. The first and last may replace the link object, which is
// why Execute fetches the communicator afterwards.
void TAutoConnectThread::vSelectConnection() {
    TConnectionManager& manager = m_form.connectionManager();
    const std::string port = m_form.sGetPort();
    if (port.empty()) {
        manager.vUseD2XX();
        m_log->vLogInfo("Connect To D2XX", LOG_SOURCE, __LINE__);
    } else if (port == AUTO_CONNECT_KEEP_LINK) {
        m_log->vLogInfo("Connect Without Change", LOG_SOURCE, __LINE__);
    } else {
        manager.vUseSerial(port);
        m_log->vLogInfo("Connect To Serial Port " + port, LOG_SOURCE, __LINE__);
    }
}

bool TAutoConnectThread::bConnect(ICommunicator* comm) {
    // The cancel flag is cleared when the run starts and when the operator
    // asks to retry, never here: a Stop pressed while the pass began would
    // be lost.
    if (comm->bIsOpen()) {
        m_form.vAddSuccess(_Connected);
    } else {
        m_form.vAddNote(_OpeningConnection, 3);
        // A failure ends the pass with false and no restart, so Execute returns.
        if (!m_form.connectionManager().bReconnect()) {
            m_form.vAddFailure(_ConnectionNotFound);
            return false;
        }
        m_form.vAddSuccess(_ConnectionOpened);
    }

    TQZTool& tool = m_form.tool();
    // A direct link skips the modem and power checks entirely.
    if (state().bIsDirect()) {
        m_form.vAddNote(_ConnectedDirect);
        bSetUpTool(comm, false, nullptr, tool);
        m_form.vAddSuccess(_ConnectedAndReady);
        return true;
    }

    // Each modem outcome picks a path. No uphole reply tries the tool itself, and an unsupported
    // modem leaves the link type to the operator. A dead line ends the pass after its lines were
    // told, and no downhole reply asks the operator whether to restart.
    try {
        bCheckModems(comm);
    } catch (const EUHModemNoReply&) {
        return bHandleNoUpholeReply(comm);
    } catch (const EModemUnsupported&) {
        // The tool answered in place of a modem.
        vAskConnectionType();
        return bSetUpTool(comm, false, nullptr, tool);
    } catch (const EWirelineNotLive&) {
        return false;
    } catch (const EDHModemNoReply& e) {
        throw ERestartAutoConnect(e.message(), true);
    }
    // Reached once both modems answered and the power check returned, so the tool is set up as
    // behind a modem.
    return bSetUpTool(comm, true, nullptr, tool);
}

bool TAutoConnectThread::bCheckModems(ICommunicator* comm) {
    TModemCommunicator& pair = modems();
    m_form.vAddNote(state().bIsModem() ? _CheckingUHModem : _CheckingConnection, 3);

    // The modems' status update, which makes the link MODEM once the uphole
    // modem has answered, with the window's lines and the line checks
    // between its steps.
    class TCheckSteps : public TModemStatusSteps {
    public:
        TCheckSteps(TAutoConnectForm& form, TModemCommunicator& pair) : m_form(form), m_pair(pair) {}
        void vWaitingForUphole() override { m_form.vAddNote(_WaitingForResponse, 3); }
        void vUpholeReceived() override { m_form.vAddSuccess(_UHStatusReceived); }
        // Runs between the uphole reply and the downhole request. An open line is checked before a
        // disconnected one, and either throws, so the downhole modem is never asked over a dead
        // line.
        void vWaitingForDownhole() override {
            if (m_pair.pGetUphole()->bIsLineOpen())
                vLineDown(_ErrorMessage2);
            if (m_pair.pGetUphole()->bIsLineDisconnected())
                vLineDown(_ErrorMessage3);
            m_form.vAddNote(_CheckingDHModem, 15);
        }
        void vDownholeReceived() override { m_form.vAddSuccess(_DHStatusReceived); }
        /// The lines of a line that is not live, unless told already.
        void vTellLineDown() {
            // m_told limits the two not-live lines to one telling. vLineDown sets it before
            // throwing, so the catch below adds nothing; a not-live throw from inside the update
            // itself finds it false and tells them there.
            if (m_told)
                return;
            m_told = true;
            m_form.vAddFailure(_ModemLineNotLive);
            m_form.vAddFailure(_LineDescription + m_pair.sGetLineState());
        }

    private:
        [[noreturn]] void vLineDown(const char* text) {
            vTellLineDown();
            m_form.vAddFailure(text);
            throw EWirelineNotLive(text);
        }
        TAutoConnectForm& m_form;
        TModemCommunicator& m_pair;
        bool m_told = false;
    } steps(m_form, pair);

    try {
        TModemCommunicator::bUpdateModemStatus(comm, steps);
    } catch (const EWirelineNotLive&) {
        // Any other state than live (shorted, say) is told as well, so the
        // run does not end without a reason.
        steps.vTellLineDown();
        throw;
    }
    return bCheckToolPower(comm);
}

bool TAutoConnectThread::bCheckToolPower(ICommunicator* comm) {
    TModemCommunicator& pair = modems();
    // There are four cases. Modem power wanted and off turns it on, which restarts the pass;
    // wanted and on goes straight on. Batteries wanted with the tool powered asks the operator;
    // batteries wanted and unpowered goes straight on.
    if (pair.bUseModemPower()) {
        m_form.vAddNote(_ToolShouldUseModemPower);
        if (!pair.bIsToolPowered())
            vTurnOnModemPower(comm);
        else
            m_form.vAddSuccess(_ToolUsingModemPower);
        return true;
    }
    m_form.vAddNote(_ToolShouldUseBatteries);
    if (pair.bIsToolPowered())
        return bConfirmBatteryPower(comm);
    m_form.vAddSuccess(_ToolUsingBatteries);
    return true;
}

bool TAutoConnectThread::bConfirmBatteryPower(ICommunicator* comm) {
    m_form.vAddNote(_ConfirmUsingModemPower);
    if (iAsk(_ConfirmUsingModemTitle, _ConfirmUsingModemMessage, plat::MB_YESNO | plat::MB_ICONQUESTION) ==
        plat::IDYES) {
        m_form.vAddNote(_TurningOffModemPower, 3);
        modems().vToolPowerOff(comm);
        m_form.vAddNote(_ConfirmModemPowerOff, 2);
        // This is not an asked restart, so it counts toward the automatic limit.
        throw ERestartAutoConnect("Modem power to tool turned off.", false);
    }
    m_form.vAddNote(_ContinuingUsingModemPower);
    // Records modem power as the wanted source, so the power check on later passes no longer asks.
    modems().vSetUseModemPower(true);
    return true;
}

void TAutoConnectThread::vTurnOnModemPower(ICommunicator* comm) {
    TModemCommunicator& pair = modems();
    m_form.vAddNote(_TurningOnModemPower, 3);
    // An m_restartCount of 0 means the first attempt in the run, so a downhole reset is only
    // looked for after a restart.
    if (m_restartCount == 0) {
        m_form.vAddNote(_TurnOnModemPowerFirst);
    } else if (pair.bIsDHModemReset()) {
        m_form.vAddWarning(_DHModemReset);
        switch (
            iAsk(_DHModemResetTitle, _DHModemResetMessage, plat::MB_YESNOCANCEL | plat::MB_ICONQUESTION)) {
        case plat::IDYES:
            m_form.vAddWarning(_ResettingModem);
            TModemCommunicator::bResetModem(comm);
            m_form.vAddWarning(_TurnOnModemPowerRetry);
            break;
        case plat::IDNO:
            // Returns without switching power on or restarting, so bCheckToolPower returns true
            // and the pass goes on to the setup.
            pair.vSetUseModemPower(false);
            m_form.vAddSuccess("Power setting updated. Tool using batteries.");
            return;
        default:
            m_form.vAddFailure(_ModemResetAbort);
            m_form.vAddFailure(_ErrorMessage6);
            throw EAbortAutoConnect("Modem Reset Enabling Power.");
        }
    } else {
        m_form.vAddSuccess(_NoModemReset);
    }
    m_form.vAddNote(_TurningOnModemPower, 5);
    pair.vToolPowerOn(comm);
    m_form.vAddNote("Waiting for tool to turn on.");
    // Waits up to POWER_UP_PROMPT_MS (6000 ms) for the tool's '>' prompt. A timeout or other
    // std::exception only adds a warning, because the restarted pass checks the tool again.
    try {
        comm->vRxExpectChar('>', POWER_UP_PROMPT_MS);
    } catch (const std::exception&) {
        m_form.vAddWarning("No response from tool yet. Continuing.");
    }
    m_form.vAddNote(_ModemPowerTurnedOn, 3);
    throw ERestartAutoConnect("Modem power to tool turned on.", false);
}

bool TAutoConnectThread::bHandleNoUpholeReply(ICommunicator* comm) {
    // With no uphole reply, a D2XX link is either the older wireline interface (revision 0, set up
    // as a modem link) or an unpowered uphole interface, which aborts.
    if (comm->bIsD2XX()) {
        if (state().iGetModemRevision() == 0) {
            // The older wireline interface gives no status at all.
            m_form.vAddNote(_ConnectedModemOld);
            return bSetUpTool(comm, true, nullptr, m_form.tool());
        }
        m_form.vAddFailure(_ErrorMessage1);
        throw EAbortAutoConnect(_ErrorMessage1);
    }
    // On a serial link the tool may be attached directly. It is woken with '!' and given
    // SERIAL_WAKE_MS (2000 ms) to answer ']', and then its status packet decides whether the run
    // goes on.
    comm->vTxCommand('!', ckControl);
    m_form.vAddNote("Waiting for tool to wake up.", 2);
    comm->vRxExpectChar(']', SERIAL_WAKE_MS);
    m_form.vAddNote(_EstablishCommunication, 18);
    TStatusPacket status;
    if (!status.bGetPacket(comm, 5)) {
        m_form.vAddFailure(_ErrorMessage5);
        throw EAbortAutoConnect(_ErrorMessage5);
    }
    vAskConnectionType();
    // The status packet already read is handed to the setup.
    return bSetUpTool(comm, false, &status, m_form.tool());
}

void TAutoConnectThread::vAskConnectionType() {
    if (iAsk(_AskUserConnectionTitle, _AskUserConnectionMessage, plat::MB_YESNO | plat::MB_ICONQUESTION) ==
        plat::IDYES) {
        m_form.vAddNote(_ToolConnectedModem);
        // Revision 0 is the same revision by which the older interface is recognised in
        // bHandleNoUpholeReply.
        state().vSetModem();
        state().vSetModemRevision(0);
    } else {
        m_form.vAddNote(_ToolConnectedDirect);
        state().vSetDirect();
    }
}

// The TUserResponse is built and read in place, and the worker waits until the operator has
// answered.
int TAutoConnectThread::iAsk(const std::string& caption, const std::string& text, unsigned flags) {
    return TUserResponse(caption, text, flags).iAnswer;
}

bool TAutoConnectThread::bIsCancelled() {
    return state().bIsCancelled();
}

void TAutoConnectThread::vClearCancel() {
    state().vClearCancel();
}

// Fetched through the form on each call, so a link replaced by vSelectConnection is the one used.
TConnectionState& TAutoConnectThread::state() {
    return m_form.connectionState();
}

TModemCommunicator& TAutoConnectThread::modems() {
    return m_form.modemState();
}
