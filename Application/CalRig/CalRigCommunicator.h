#pragma once
// Client of the rig-control program over TCP: reads the position of one axis
// and moves one axis at a time, with the rig's address and movement values
// from "Kolvexer.ini" and a day log of its own ("#CalRig.txt").
//
// Every operation runs on the caller's thread and blocks it for the whole
// exchange. One exchange (send, wait, receive) runs at a time: a second
// thread waits for the first to finish; the thread that is already in an
// exchange (re-entered through the GUI's message processing) is refused.
// A failure of the link is answered with false and a line in the rig log,
// never with an exception; after a failed send or receive the connection is
// closed, so a late reply can never be taken for a later request's.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "Application/CalRig/CalRig.h"
#include "Application/CalRig/CalRigMessages.h"
#include "Platform/Mutex.h"
#include "Platform/TcpClient.h"

class TLogFile;

namespace plat {
class IniFile;
} // namespace plat

/// Waits of the client; tests shorten them.
struct TCalRigTimings {
    uint32_t connectTimeoutMs = 3000;
    /// Each read of a reply waits at most this long.
    uint32_t readTimeoutMs = 20000;
    /// Pause after a move request before the reply is read (the rig moves
    /// meanwhile); slept on plat::clock().
    uint32_t moveSettleMs = 15000;
};

/// Values sent with the moves, kept in section "CalRigMovement".
struct TCalRigMovement {
    double RigSpeedAz = 400;
    double RigSpeedDip = 60;
    double RigSpeedTF = 500;
    /// Stored only: moves send MOVE_ACCELERATION.
    double RigAcceleration = 2.0;
    double RigTolerance = 0.1;
    /// Stored only.
    double PosConfirmationTolerance = 0.5;
};

class TCalRigCommunicator : public TCalRig {
public:
    static constexpr const char* DEFAULT_HOST = "127.0.0.1";
    static constexpr int32_t DEFAULT_PORT = 43843;
    static constexpr double MOVE_ACCELERATION = 2.0;
    /// Reply counts above this are refused without reading the bytes.
    static constexpr uint32_t MAX_REPLY_COUNT = 1024;
    static constexpr const char* LOG_ENDING = "#CalRig.txt";

    /// A new client, not connected. pClient: the connection to use (a plain
    /// TCP client when empty). sLogFolder: the folder whose "Logs" subfolder
    /// receives the rig log (the log manager's folder when empty, or the data
    /// folder when the log manager has none).
    explicit TCalRigCommunicator(std::unique_ptr<plat::ITcpClient> pClient = nullptr,
                                 const std::string& sLogFolder = {});
    /// Closes a connection that is still open; no exchange may be running.
    ~TCalRigCommunicator();
    TCalRigCommunicator(const TCalRigCommunicator&) = delete;
    TCalRigCommunicator& operator=(const TCalRigCommunicator&) = delete;

    /// Reads "CalRig" (Host, Port) and "CalRigMovement"; a changed address
    /// closes an open connection. A port text that is not an integer raises
    /// plat::EConvertError (the host is then already changed, the movement
    /// values not read).
    void vLoadSettings(const plat::IniFile& ini);
    void vSaveSettings(plat::IniFile& ini);

    std::string sGetHost();
    int32_t iGetPort();
    std::string sGetPortText();
    /// Disconnects first when connected; sets the host, then the port from
    /// its text (plat::EConvertError when it is not an integer).
    void vSetAddress(const std::string& sHost, const std::string& sPortText);

    /// Connects to the current address. Already connected: true, the
    /// connection is kept.
    bool bConnect();
    bool bConnectTo(const std::string& sHost, const std::string& sPortText);
    bool bDisconnect();
    /// The link is open and the peer has not closed it. While another
    /// thread's exchange runs, true.
    bool bConnected();

    bool bSendCommand(const TCalRigRequest& request);
    bool bReceiveResponse(TCalRigReply& reply);

    /// One position request and its reply (the reply's axis must be the
    /// request's).
    bool bGetPosition(uint16_t uAxis, double& dPosition);
    /// One move request, the settle pause and the reply; true when the
    /// reply's flags are 0.
    bool bSetPosition(uint16_t uAxis, double dTarget, double dSpeed, double dAcceleration);

    bool bMoveAzimuth(double dTarget);
    bool bMoveDip(double dTarget);
    bool bMoveToolFace(double dTarget);

    /// Read that axis into the stored position; a failure keeps the old value.
    bool bUpdateAzimuth();
    bool bUpdateDip();
    bool bUpdateToolFace();

    std::string sDescribeCommand(const TCalRigRequest& request);
    std::string sDescribeResponse(const TCalRigReply& reply);

    TCalRigTimings timings();
    void vSetTimings(const TCalRigTimings& value);
    TCalRigMovement movement();
    void vSetMovement(const TCalRigMovement& value);
    std::string sGetLastError();

    /// The rig log (owned by the client).
    TLogFile* pGetRigLog() { return m_pRigLog.get(); }

private:
    /// Holds the link for one exchange; not owned when the calling thread is
    /// already in an exchange on this client.
    class TLinkLock {
    public:
        explicit TLinkLock(TCalRigCommunicator& owner);
        ~TLinkLock();
        bool bOwned() const { return m_owned; }

    private:
        TCalRigCommunicator& m_owner;
        bool m_owned = false;
    };

    bool bLinkConnected();
    bool bConnectLocked();
    bool bDisconnectLocked();
    bool bSendLocked(const TCalRigRequest& request);
    bool bReceiveLocked(TCalRigReply& reply);
    /// Send, optional pause, receive, axis check: the body of a read or move.
    bool bExchange(const TCalRigRequest& request, uint32_t uPauseMs, TCalRigReply& reply);
    /// The body of the three moves: logs "<name> Changed: <target>", then
    /// moves the axis at its speed from the movement values.
    bool bMoveAxis(uint16_t uAxis, const char* sName, double dTarget, double TCalRigMovement::*speed);
    /// The body of the three reads: logs the text, reads the axis and, on
    /// success, stores the position through `store`.
    bool bUpdateAxis(uint16_t uAxis, const char* sLogText, void (TCalRig::*store)(double));
    void vSetLastError(const std::string& sText);
    /// Closes the link after a failed exchange.
    void vDropLink();
    /// Logs that a nested exchange was refused.
    void vLogBusy();

    void vLogInfo(const std::string& sText, int iLine);
    void vLogError(const std::string& sText, int iLine);

    std::unique_ptr<plat::ITcpClient> m_pClient;
    std::unique_ptr<TLogFile> m_pRigLog;

    TMutex m_settingsMutex; ///< guards the fields below
    std::string m_host = DEFAULT_HOST;
    int32_t m_port = DEFAULT_PORT;
    std::string m_lastError;
    TCalRigTimings m_timings;
    TCalRigMovement m_movement;

    std::mutex m_linkMutex; ///< held for a whole exchange
    std::atomic<std::thread::id> m_linkOwner{};
};
