#pragma once
// The worker of the auto-connect window: the connection sequence (open the
// link, tell a direct tool from one behind the wireline modems, check the
// line and the modems' power to the tool) and the tool setup (wake, status,
// synchronisation, digest, fatal-flag log, system information, flags,
// calibration, tool cache). Every step is a line of the window; a failure
// ends the run with a failure line; switching the modem power restarts the
// sequence (at most TAutoConnectForm::MAX_AUTOMATIC_RESTARTS times), and a
// silent downhole modem asks the operator whether to try again.
//
// Runs on its own thread, started and joined by the form's run on the GUI
// thread; questions and lines are handed to the GUI thread. Nothing leaves
// Execute.

#include <memory>
#include <string>

#include "Platform/Thread.h"

class ICommunicator;
class TAutoConnectForm;
class TConnectionState;
class TLogFile;
class TModemCommunicator;
class TQZTool;
class TStatusPacket;

class TAutoConnectThread : public TThread {
public:
    /// Closes the link (the run opens it afresh); the owner starts the thread.
    explicit TAutoConnectThread(TAutoConnectForm& form);
    ~TAutoConnectThread() override;

    /// Restarts of the sequence so far (asked and automatic).
    int iGetRestartCount() const { return m_restartCount; }

protected:
    void Execute() override;

private:
    // The connection sequence.
    void vSelectConnection();
    /// True when the tool was set up.
    bool bConnect(ICommunicator* comm);
    bool bCheckModems(ICommunicator* comm);
    bool bCheckToolPower(ICommunicator* comm);
    bool bConfirmBatteryPower(ICommunicator* comm);
    void vTurnOnModemPower(ICommunicator* comm);
    bool bHandleNoUpholeReply(ICommunicator* comm);
    void vAskConnectionType();

    // The tool setup.
    /// status: a status packet already read (null: read one). True, or
    /// EAbortAutoConnect / ENoToolStatusReply.
    bool bSetUpTool(ICommunicator* comm, bool wake, const TStatusPacket* status, TQZTool& tool);
    bool bSynchronize(ICommunicator* comm, TStatusPacket& status, TQZTool& tool);
    bool bWaitForSync(ICommunicator* comm, TStatusPacket& status);
    void vReadDigest(ICommunicator* comm, TQZTool& tool);
    void vRetrieveFatalFlagLog(ICommunicator* comm, TQZTool& tool);
    void vReadSystemInfo(ICommunicator* comm, TQZTool& tool);

    /// Asks the operator on the GUI thread; the platform's answer.
    int iAsk(const std::string& caption, const std::string& text, unsigned flags);
    bool bIsCancelled();
    void vClearCancel();
    TConnectionState& state();
    TModemCommunicator& modems();

    TAutoConnectForm& m_form;
    TLogFile* m_log; ///< the form's software log, not owned
    int m_restartCount = 0;
    int m_automaticRestarts = 0;
};
