#pragma once
// The auto-connect window's operation: connecting to the tool as one long
// run of a worker thread (TAutoConnectThread) under the long-progress
// window. The run opens the link (the USB link, a serial port, or the link
// as it is), finds out whether the tool hangs on it directly or behind the
// wireline modems, checks the line and the modems' power to the tool, sets
// the tool up and ends with "Connection established." or "Connection not
// established.". A serial port arriving while no run is under way closes
// the window (the operator plugged the tool in).
//
// Built, run and freed on the GUI thread while the thread that asked for it
// (the tool thread, in a connect action) waits; the worker alone uses the
// link meanwhile. The Stop button sets the link's cancel flag.

#include <atomic>
#include <string>

#include "DeviceLibrary/Kernel/LongProgress.h"

class TConnectionManager;
class TConnectionState;
class TLogFile;
class TModemCommunicator;
class TQZTool;

class TAutoConnectForm : public TLongProgress {
public:
    /// Restarts of the sequence that the sequence asks for itself (after
    /// switching the modem power) before a run gives up.
    static constexpr int MAX_AUTOMATIC_RESTARTS = 3;

    /// tool and manager are not owned and outlive the window. Closes any
    /// open link: a run opens it afresh. softwareLog: null takes the log
    /// manager's.
    TAutoConnectForm(TQZTool& tool, TConnectionManager& manager, TLogFile* softwareLog = nullptr);
    ~TAutoConnectForm() override;

    /// One connection run on a new worker (GUI thread); true unless a failure
    /// line was added.
    bool bRun() override;
    /// Sets the link's cancel flag: the transfer in progress ends and the
    /// worker stops at its next pass.
    void vCancel() override;

    /// "-1" (AUTO_CONNECT_KEEP_LINK) keeps the link as it is, an empty text
    /// selects the USB link, any other text is a serial port name.
    void vSetPort(const std::string& portText);
    std::string sGetPort();

    /// A serial device arrived (GUI thread): "New device added.", and the
    /// window closes unless a run is under way. Other names are ignored.
    void vOnDeviceChange(const std::string& portName);

    TQZTool& tool() const { return m_tool; }
    TConnectionManager& connectionManager() const { return m_manager; }
    /// The link's connection state and its modem records (they outlive a
    /// switch of the link's kind).
    TConnectionState& connectionState() const;
    TModemCommunicator& modemState() const;
    TLogFile* pGetPacketsLog() const { return m_packetsLog; }
    TLogFile* pGetLog() const { return pGetSoftwareLog(); }

    /// The worker finished the tool setup in the current run (worker thread).
    void vMarkSetUp() { m_setUp.store(true); }

private:
    TQZTool& m_tool;
    TConnectionManager& m_manager;
    TLogFile* m_packetsLog; ///< not owned
    TMutex m_portMutex;
    std::string m_port;
    std::atomic<bool> m_setUp{false};
};
