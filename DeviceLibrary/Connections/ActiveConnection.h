#pragma once
// Owner of the link to the tool: the one connection state and the one current
// transport (FTDI D2XX from construction, or a serial port), with the switch
// between the two. The state, its statistics and its modem communicator
// survive a switch.
//
// The transport is shared: a user on another thread (an action queued for
// it, the connection display, the poll timer) takes a share and keeps a
// valid object for as long as it holds it, whatever the link's driver
// switches meanwhile. A switch closes the transport it replaces, so a user
// still holding the old one finds it closed rather than open beside the new
// one. The state outlives every transport user: the owner frees the users
// (queued actions, displays) before this object.

#include <functional>
#include <memory>
#include <string>

#include "DeviceLibrary/Connections/Communicator.h"
#include "Platform/Mutex.h"

class TConnectionState;
namespace plat {
class IFtdiApi;
class ISerialPort;
} // namespace plat

class TActiveConnection {
public:
    using TSerialPortFactory = std::function<std::unique_ptr<plat::ISerialPort>()>;

    /// log: the communication log (not owned). ftdi: the D2XX driver (none =
    /// libftdi1); serialPorts: makes the port of each serial transport (none =
    /// termios ports).
    explicit TActiveConnection(TLogFile* log, std::shared_ptr<plat::IFtdiApi> ftdi = {},
                               TSerialPortFactory serialPorts = {});
    ~TActiveConnection();
    TActiveConnection(const TActiveConnection&) = delete;
    TActiveConnection& operator=(const TActiveConnection&) = delete;

    /// Opens the current transport and purges its receive queue.
    bool bOpen();
    bool bClose();
    /// The current transport (not owned). Valid until the next switch, or for
    /// as long as the caller holds a share from sharedCommunicator().
    ICommunicator* pGetCommunicator();
    /// A share of the current transport.
    std::shared_ptr<ICommunicator> sharedCommunicator();
    bool bIsD2XX();
    bool bIsSerial();
    /// Switches to a new D2XX transport unless D2XX is current; the old
    /// transport is closed.
    void vUseD2XX();
    /// Switches to a serial transport on that port unless one on the same
    /// port is current; another port gets a new transport (the old one is
    /// closed).
    void vUseSerial(const std::string& portName);
    /// Sets the cancel flag: the pending transfer ends at its next byte.
    void vCancelOverride();

    TConnectionState* pGetState() { return m_pState.get(); }

private:
    /// Closes a replaced transport, outside the mutex (the close notifies
    /// the state's observer, whose refresh asks this object).
    static void vRetire(std::shared_ptr<ICommunicator> old);

    TMutex m_mutex;
    std::unique_ptr<TConnectionState> m_pState;
    std::shared_ptr<ICommunicator> m_pConnection;
    TLogFile* m_pLog;
    std::shared_ptr<plat::IFtdiApi> m_pFtdi;
    TSerialPortFactory m_serialPorts;
};
