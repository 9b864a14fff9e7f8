#pragma once
// Owner of the link to the tool (the active connection) and carrier of the
// commands of the connection-options window: connect through the
// auto-connect window, disconnect, read or reset the wireline modems, start
// the modem diagnostics utility, change the modem power to the tool. Every
// part of the system that talks to the tool gets its communicator here, at
// the moment it needs it (the link object changes when the connection kind
// does).
//
// Created and owned by the tool thread's runner. Its commands run on the
// thread that calls them (the tool thread or a connect worker); the windows
// and questions are shown on the GUI thread while that thread waits.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "DeviceLibrary/Public/ModemCommunicator.h"
#include "Platform/Mutex.h"

class ICommunicator;
class IToolWindows;
class TActiveConnection;
class TLogFile;
class TProgressView;
class TQZTool;

class TConnectionManager {
public:
    /// The commands the connection-options window returns.
    enum TConnectionCommand : int16_t {
        ccCancel = 0,
        ccConnect = 1,
        ccDisconnect = 2,
        ccGetStatus = 3,
        ccReset = 4,
        ccDiagnostics = 5,
        ccUpdatePower = 6,
    };

    /// view and tool are not owned and outlive the manager. connection: the
    /// link to own (none: a new one on the communication log). windows: the
    /// library's windows (none: the window commands report that they cannot
    /// be shown).
    TConnectionManager(TProgressView& view, TQZTool& tool, std::unique_ptr<TActiveConnection> connection = {},
                       std::shared_ptr<IToolWindows> windows = {});
    ~TConnectionManager();
    TConnectionManager(const TConnectionManager&) = delete;
    TConnectionManager& operator=(const TConnectionManager&) = delete;

    /// The current communicator (valid until the next switch of the kind).
    ICommunicator* pGetCommunicator();
    /// A share of the current communicator: stays a valid object for as long
    /// as it is held, whatever is switched meanwhile.
    std::shared_ptr<ICommunicator> sharedCommunicator();
    TActiveConnection* pGetActiveConnection() { return m_connection.get(); }

    /// Shows the connection-options window and carries out its command;
    /// false for Cancel and unknown codes.
    bool bShowConnectionOptions();
    /// Carries out one command of the connection-options window.
    bool bRunConnectionCommand(int16_t command);
    /// Shows the auto-connect window on the link as it is (the kind and port
    /// the connection-options window chose) and waits until it has closed.
    bool bRunAutoConnect();
    /// Shows the auto-connect window for that port text (see
    /// IToolWindows::vShowAutoConnect) on the GUI thread and waits until it
    /// has closed; false, with an Error line, when there are no windows.
    bool bShowAutoConnect(const std::string& portText);
    bool bDisconnect();
    /// Opens the current link unless it is open.
    bool bReconnect();
    /// Starts the modem diagnostics utility (on the GUI thread).
    void vRunModemDiagnostics();
    /// Asks whether to start the modem diagnostics, after the given text.
    void vAskRunModemDiagnostics(const std::string& text);
    bool bIsSurveyRunning();
    void vUseD2XX();
    void vUseSerial(const std::string& portName);
    /// Sets the link's cancel flag: the transfer in progress ends.
    void vCancelOverride();

    /// The modem power wanted for the tool (read and set by the
    /// connection-options window).
    bool bGetToolPowerOn() const { return m_toolPowerOn.load(); }
    void vSetToolPowerOn(bool on) { m_toolPowerOn.store(on); }
    bool bGetLowPowerLevel() const { return m_lowPowerLevel.load(); }
    void vSetLowPowerLevel(bool low) { m_lowPowerLevel.store(low); }

    /// Where the modem diagnostics utility is found.
    void vSetModemDiagnostics(const TModemDiagnosticsSettings& settings);
    void vSetWindows(std::shared_ptr<IToolWindows> windows);
    std::shared_ptr<IToolWindows> windows() const;
    TProgressView& progressView() const { return m_view; }
    /// The tool model the link serves.
    TQZTool& tool() const { return m_tool; }

private:
    std::unique_ptr<TActiveConnection> m_connection;
    TLogFile* m_softwareLog; ///< not owned
    TProgressView& m_view;
    TQZTool& m_tool;
    std::atomic<bool> m_toolPowerOn{true};
    std::atomic<bool> m_lowPowerLevel{false};
    std::shared_ptr<IToolWindows> m_windows;
    TModemDiagnosticsSettings m_diagnostics;
    mutable TMutex m_mutex; ///< guards the windows and the diagnostics settings
};

/// Brings the downhole modem's tool power in line with what is wanted: power
/// on or off (with a 3-second count-down), then, with the power on, the
/// level. Compares with the modem status last read; reads nothing anew.
void vUpdateModemPower(ICommunicator* comm, bool toolPowerOn, bool lowPowerLevel, TProgressView* view);
