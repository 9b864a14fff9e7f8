/*
 * Drives the rig link. Each public operation logs, takes TLinkLock for the whole exchange and then
 * calls a Locked body, so bodies can call each other without locking again. bExchange chains send,
 * an optional pause, receive and the axis check. bGetPosition and bSetPosition wrap bExchange, and
 * the per-axis move and update helpers supply the axis code plus the configured speed or the
 * TCalRig setter. Settings sit under m_settingsMutex, apart from the link mutex, so settings
 * getters never wait for an exchange. Each ENetError becomes false, a stored last-error text and a
 * rig-log line, and any failed send or receive closes the client.
 */
#include "Application/CalRig/CalRigCommunicator.h"

#include <optional>

#include "DeviceLibrary/Logging/LogFile.h"
#include "DeviceLibrary/Logging/LogManager.h"
#include "DeviceLibrary/Support/MXLock.h"
#include "DeviceLibrary/Support/SaveCursor.h"
#include "Platform/Clock.h"
#include "Platform/DateTime.h"
#include "Platform/Exceptions.h"
#include "Platform/GuiDispatcher.h"
#include "Platform/IniFile.h"
#include "Platform/Paths.h"
#include "Platform/TcpClient.h"
#include "Platform/Text.h"

namespace {

constexpr const char* kRigSection = "CalRig";
constexpr const char* kMovementSection = "CalRigMovement";
/// Bound of the close-and-check loop of a disconnect.
constexpr int kDisconnectAttempts = 3;

// Pairs an ini key with a pointer to the TCalRigMovement member it loads and saves, so the load
// and save loops share one table.
struct TMovementKey {
    const char* key;
    double TCalRigMovement::*field;
};

// The row order only sets the order of ini reads and writes. A movement field without a row here
// is neither loaded nor saved.
constexpr TMovementKey kMovementKeys[] = {
    {"RigSpeedAz", &TCalRigMovement::RigSpeedAz},
    {"RigSpeedDip", &TCalRigMovement::RigSpeedDip},
    {"RigSpeedTF", &TCalRigMovement::RigSpeedTF},
    {"RigAcceleration", &TCalRigMovement::RigAcceleration},
    {"RigTolerance", &TCalRigMovement::RigTolerance},
    {"PosConfirmationTolerance", &TCalRigMovement::PosConfirmationTolerance},
};

// Appends two hex digits per byte after "0x", so bytes {1, 0} give "0x0100".
std::string hexDump(const uint8_t* bytes, size_t count) {
    std::string text = "0x";
    for (size_t i = 0; i < count; ++i)
        text += plat::intToHex(bytes[i], 2);
    return text;
}

/// The busy cursor and the message processing of an exchange belong to the
/// GUI thread; a worker thread driving the client skips both.
bool onGuiThread() {
    return plat::GuiDispatcher::instance().isGuiThread();
}

// Runs pending GUI events during a blocking exchange, which can re-enter this client on the thread
// that holds the link. TLinkLock refuses such a nested call.
void processMessages() {
    plat::GuiDispatcher::instance().processMessages();
}

} // namespace

// ------------------------------------------------------------------ link lock

TCalRigCommunicator::TLinkLock::TLinkLock(TCalRigCommunicator& owner) : m_owner(owner) {
    // Re-entry check. If this thread already owns the link, the lock stays unowned rather than
    // deadlocking on the non-recursive std::mutex, and callers refuse the nested exchange.
    if (m_owner.m_linkOwner.load() == std::this_thread::get_id())
        return;
    // While another thread's exchange runs, this blocks until it ends. The owner id is stored only
    // after the mutex is held, so m_linkOwner names the holder.
    m_owner.m_linkMutex.lock();
    m_owner.m_linkOwner.store(std::this_thread::get_id());
    m_owned = true;
}

TCalRigCommunicator::TLinkLock::~TLinkLock() {
    if (!m_owned)
        return;
    // The owner is cleared before the unlock. Clearing it after could erase the id that the next
    // thread to take the mutex has just stored.
    m_owner.m_linkOwner.store(std::thread::id{});
    m_owner.m_linkMutex.unlock();
}

// --------------------------------------------------------------- construction

TCalRigCommunicator::TCalRigCommunicator(std::unique_ptr<plat::ITcpClient> pClient,
                                         const std::string& sLogFolder)
    : m_pClient(pClient ? std::move(pClient) : std::make_unique<plat::TcpClient>()),
      m_pRigLog(std::make_unique<TLogFile>()) {
    // Folder fallback: the given folder, then the log manager's folder, then the data root.
    std::string folder = sLogFolder;
    if (folder.empty())
        folder = TLogManager::pGetInstance()->sGetFolder();
    if (folder.empty())
        folder = plat::dataRoot();
    // One log file per day: the "YY-mm-dd" date followed by LOG_ENDING, in the LOGS_FOLDER
    // subfolder.
    const std::string day = plat::formatDateTime("YY-mm-dd", plat::now());
    m_pRigLog->vOpen(
        plat::path::combine(plat::path::combine(folder, TLogManager::LOGS_FOLDER), day + LOG_ENDING));

    const TCalRigTimings t = timings();
    vLogInfo("Cal Rig Client Initialized: " + sGetHost() + ", " + sGetPortText() + ", " +
                 plat::intToStr(t.connectTimeoutMs) + ", " + plat::intToStr(t.readTimeoutMs),
             __LINE__);
}

TCalRigCommunicator::~TCalRigCommunicator() {
    TLinkLock link(*this); // an exchange still running on another thread ends first
    m_pClient->close();
}

// ------------------------------------------------------------------- settings

void TCalRigCommunicator::vLoadSettings(const plat::IniFile& ini) {
    // The current values serve as defaults, so missing keys leave the address as it is. Only a
    // real change calls vSetAddress, which would otherwise close an open connection.
    const std::string host = ini.readString(kRigSection, "Host", sGetHost());
    const std::string portText = ini.readString(kRigSection, "Port", sGetPortText());
    if (host != sGetHost() || portText != sGetPortText())
        vSetAddress(host, portText);

    // Starts from the current movement values, so absent keys keep theirs. The whole set is stored
    // back under one lock.
    TCalRigMovement values = movement();
    for (const TMovementKey& k : kMovementKeys)
        values.*k.field = ini.readFloat(kMovementSection, k.key, values.*k.field);
    vSetMovement(values);
}

void TCalRigCommunicator::vSaveSettings(plat::IniFile& ini) {
    ini.writeString(kRigSection, "Host", sGetHost());
    // The port is saved as decimal text, the form vLoadSettings parses back.
    ini.writeString(kRigSection, "Port", sGetPortText());
    const TCalRigMovement values = movement();
    for (const TMovementKey& k : kMovementKeys)
        ini.writeFloat(kMovementSection, k.key, values.*k.field);
}

std::string TCalRigCommunicator::sGetHost() {
    return locked(m_settingsMutex, [&] { return m_host; });
}

int32_t TCalRigCommunicator::iGetPort() {
    return locked(m_settingsMutex, [&] { return m_port; });
}

std::string TCalRigCommunicator::sGetPortText() {
    return plat::intToStr(iGetPort());
}

void TCalRigCommunicator::vSetAddress(const std::string& sHost, const std::string& sPortText) {
    // Closes first so an open connection never belongs to an address other than the stored one. If
    // another thread's exchange is running, bConnected answers true, and bDisconnect then waits
    // for that exchange and closes after it.
    if (bConnected())
        bDisconnect();
    locked(m_settingsMutex, [&] { m_host = sHost; });
    const int32_t port = plat::strToInt(sPortText);
    locked(m_settingsMutex, [&] { m_port = port; });
}

TCalRigTimings TCalRigCommunicator::timings() {
    return locked(m_settingsMutex, [&] { return m_timings; });
}

void TCalRigCommunicator::vSetTimings(const TCalRigTimings& value) {
    locked(m_settingsMutex, [&] { m_timings = value; });
}

TCalRigMovement TCalRigCommunicator::movement() {
    return locked(m_settingsMutex, [&] { return m_movement; });
}

void TCalRigCommunicator::vSetMovement(const TCalRigMovement& value) {
    locked(m_settingsMutex, [&] { m_movement = value; });
}

std::string TCalRigCommunicator::sGetLastError() {
    return locked(m_settingsMutex, [&] { return m_lastError; });
}

void TCalRigCommunicator::vSetLastError(const std::string& sText) {
    locked(m_settingsMutex, [&] { m_lastError = sText; });
}

// ----------------------------------------------------------------- connection

bool TCalRigCommunicator::bConnect() {
    vLogInfo("Connect To Cal Rig", __LINE__);
    TLinkLock link(*this);
    // An unowned lock means this thread is already mid-exchange, re-entered through message
    // processing. Connecting then would run inside that exchange, so the call is refused.
    if (!link.bOwned()) {
        vLogBusy();
        return false;
    }
    return bConnectLocked();
}

bool TCalRigCommunicator::bConnectLocked() {
    // An open connection is kept rather than reopened, so a second connect keeps the session and
    // returns true.
    if (m_pClient->connected()) {
        vLogInfo("Already Connected To Cal Rig", __LINE__);
        return true;
    }
    try {
        m_pClient->connect(sGetHost(), iGetPort(), timings().connectTimeoutMs);
        return true;
    } catch (const plat::ENetError& e) {
        vSetLastError("Could Not Connect: " + e.message());
        vLogInfo(sGetLastError(), __LINE__);
        return false;
    }
}

bool TCalRigCommunicator::bConnectTo(const std::string& sHost, const std::string& sPortText) {
    // vSetAddress may disconnect, and it may throw EConvertError on a bad port, in which case no
    // connect is tried.
    vSetAddress(sHost, sPortText);
    return bConnect();
}

bool TCalRigCommunicator::bDisconnect() {
    vLogInfo("Disconnect From Cal Rig", __LINE__);
    TLinkLock link(*this);
    if (!link.bOwned()) {
        vLogBusy();
        return false;
    }
    return bDisconnectLocked();
}

bool TCalRigCommunicator::bDisconnectLocked() {
    // Closes and checks again up to 3 times. A close that throws ends at once with false. Three
    // closes that leave connected() true end with a stored error.
    for (int attempt = 0; attempt < kDisconnectAttempts; ++attempt) {
        try {
            m_pClient->close();
        } catch (const plat::ENetError& e) {
            vSetLastError("Could Not Disconnect: " + e.message());
            return false;
        }
        if (!m_pClient->connected())
            return true;
    }
    vSetLastError("Could Not Disconnect: the connection stays open");
    return false;
}

bool TCalRigCommunicator::bConnected() {
    if (m_linkOwner.load() == std::this_thread::get_id())
        return m_pClient->connected(); // asked from within our own exchange: the link is idle now
    // Uses try_to_lock rather than TLinkLock so a status query never blocks for a whole exchange.
    // With the defaults, a move sleeps 15 s and then its read may wait 20 s.
    std::unique_lock<std::mutex> lock(m_linkMutex, std::try_to_lock);
    if (!lock.owns_lock())
        return true; // another thread's exchange is running on the open link
    return m_pClient->connected();
}

// Skips the lock checks. It is only called from the Locked bodies, which run with the link held.
bool TCalRigCommunicator::bLinkConnected() {
    return m_pClient->connected();
}

void TCalRigCommunicator::vDropLink() {
    m_pClient->close();
}

void TCalRigCommunicator::vLogBusy() {
    vLogError("Rig Busy - Another Exchange Is Running", __LINE__);
}

// ------------------------------------------------------------------ exchanges

bool TCalRigCommunicator::bSendCommand(const TCalRigRequest& request) {
    // A nested call is refused rather than sent inside the running exchange, where its reply could
    // be read as the outer request's.
    TLinkLock link(*this);
    if (!link.bOwned()) {
        vLogInfo("Sending Rig Command", __LINE__);
        vLogBusy();
        return false;
    }
    return bSendLocked(request);
}

bool TCalRigCommunicator::bReceiveResponse(TCalRigReply& reply) {
    TLinkLock link(*this);
    if (!link.bOwned()) {
        vLogInfo("Receiving Rig Response", __LINE__);
        vLogBusy();
        return false;
    }
    return bReceiveLocked(reply);
}

bool TCalRigCommunicator::bSendLocked(const TCalRigRequest& request) {
    vLogInfo("Sending Rig Command", __LINE__);
    // The optional holds the hourglass cursor only on the GUI thread, and it lives until this
    // function returns on any path.
    std::optional<TSaveCursor> cursor;
    if (onGuiThread())
        cursor.emplace(plat::crHourGlass);
    // A link the peer has closed is closed on this side too, so bConnected and the next bConnect
    // start from a closed client.
    if (!bLinkConnected()) {
        vLogError("Rig Not Connected", __LINE__);
        vDropLink();
        return false;
    }
    // Takes a snapshot of the 54 bytes before any message processing, so the bytes sent are fixed
    // even if GUI events run while sending.
    const TCalRigRequest::TBytes bytes = request.bytes();
    processMessages();
    try {
        // sendAll gets the read timeout as its limit. connectTimeoutMs is used only for connect.
        m_pClient->sendAll(bytes.data(), bytes.size(), timings().readTimeoutMs);
    } catch (const plat::ENetError& e) {
        vSetLastError("Could Not Send Command: " + e.message());
        vLogError("Failed To Send: " + sGetLastError(), __LINE__);
        vLogInfo("Command: " + sDescribeCommand(request), __LINE__);
        // Part of the request may have gone out: the peer's reading is out of
        // step with ours from now on.
        vDropLink();
        return false;
    }
    vLogInfo("Sent: " + sDescribeCommand(request), __LINE__);
    processMessages();
    return true;
}

bool TCalRigCommunicator::bReceiveLocked(TCalRigReply& reply) {
    vLogInfo("Receiving Rig Response", __LINE__);
    std::optional<TSaveCursor> cursor;
    if (onGuiThread())
        cursor.emplace(plat::crHourGlass);
    if (!bLinkConnected()) {
        vLogError("Rig Not Connected", __LINE__);
        vDropLink();
        return false;
    }
    processMessages();
    plat::ITcpClient::LengthPrefixed block;
    try {
        // Reads a 4-byte count and then that many bytes. A count of 38 is accepted. A count of 40
        // is read but rejected below. A count above 1024 comes back refused, with its bytes left
        // unread.
        block = m_pClient->readLengthPrefixed(MAX_REPLY_COUNT, timings().readTimeoutMs);
    } catch (const plat::ENetError& e) {
        vSetLastError("No Response: " + e.message());
        vLogError("Failed To Receive: " + sGetLastError(), __LINE__);
        // A reply that comes after this must not be read as the answer to
        // the next request.
        vDropLink();
        return false;
    }
    vLogError("Response Read: " + plat::intToStr(block.count) + " Bytes", __LINE__);
    processMessages();
    // Both cases drop the link. A 40-byte body was fully read but does not fit the 38-byte reply,
    // and a refused body is still waiting in the stream.
    if (block.refused || block.count != TCalRigReply::SIZE) {
        vLogError("Unexpected Byte Length - Expected " + plat::intToStr(TCalRigReply::SIZE), __LINE__);
        vDropLink(); // a refused count leaves its bytes in the stream
        return false;
    }
    // This is reached only after block.count matched SIZE (38), the size of raw.
    std::copy(block.bytes.begin(), block.bytes.end(), reply.raw.begin());
    vLogInfo("Received: " + sDescribeResponse(reply), __LINE__);
    return true;
}

// Runs only with the link held, and it sleeps while holding it, so another thread's exchange waits
// through the whole settle pause.
bool TCalRigCommunicator::bExchange(const TCalRigRequest& request, uint32_t uPauseMs, TCalRigReply& reply) {
    vLogInfo("Send Command", __LINE__);
    if (!bSendLocked(request))
        return false;
    // Position reads pass 0 and skip the sleep. Moves pass moveSettleMs (15000 by default).
    if (uPauseMs > 0)
        plat::Sleep(uPauseMs);
    vLogInfo("Wait For Response", __LINE__);
    if (!bReceiveLocked(reply))
        return false;
    // A reply for another axis answers some earlier request. Dropping the link stops later
    // requests from receiving the wrong replies.
    if (reply.uAxis() != request.uAxis) {
        vLogError("Unexpected Axis " + plat::intToStr(reply.uAxis()) + " - Expected " +
                      plat::intToStr(request.uAxis),
                  __LINE__);
        vDropLink(); // the replies are out of step with the requests
        return false;
    }
    return true;
}

bool TCalRigCommunicator::bGetPosition(uint16_t uAxis, double& dPosition) {
    vLogInfo("Getting Position", __LINE__);
    TLinkLock link(*this);
    if (!link.bOwned()) {
        vLogBusy();
        return false;
    }
    TCalRigReply reply;
    if (!bExchange(TCalRigRequest::PositionRequest(uAxis), 0, reply))
        return false;
    // Written only on success. On failure the caller's variable keeps its value.
    dPosition = reply.dPosition();
    return true;
}

bool TCalRigCommunicator::bSetPosition(uint16_t uAxis, double dTarget, double dSpeed, double dAcceleration) {
    vLogInfo("Setting Position", __LINE__);
    TLinkLock link(*this);
    if (!link.bOwned()) {
        vLogBusy();
        return false;
    }
    const TCalRigRequest request =
        TCalRigRequest::MoveRequest(uAxis, dTarget, dSpeed, dAcceleration, movement().RigTolerance);
    TCalRigReply reply;
    if (!bExchange(request, timings().moveSettleMs, reply))
        return false;
    // Nonzero flags mean the rig answered without reporting success. The link stays open in that
    // case.
    return reply.uFlags() == 0;
}

bool TCalRigCommunicator::bMoveAxis(uint16_t uAxis, const char* sName, double dTarget,
                                    double TCalRigMovement::*speed) {
    vLogInfo(std::string(sName) + " Changed: " + plat::floatToStr(dTarget), __LINE__);
    // Sends the fixed MOVE_ACCELERATION, not the stored RigAcceleration. With the defaults,
    // bMoveDip(45) sends target 45 at speed 60 and acceleration 2.0.
    return bSetPosition(uAxis, dTarget, movement().*speed, MOVE_ACCELERATION);
}

bool TCalRigCommunicator::bUpdateAxis(uint16_t uAxis, const char* sLogText, void (TCalRig::*store)(double)) {
    vLogInfo(sLogText, __LINE__);
    double position = 0;
    if (!bGetPosition(uAxis, position))
        return false;
    (this->*store)(position);
    return true;
}

bool TCalRigCommunicator::bMoveAzimuth(double dTarget) {
    return bMoveAxis(raAzimuth, "Azimuth", dTarget, &TCalRigMovement::RigSpeedAz);
}

bool TCalRigCommunicator::bMoveDip(double dTarget) {
    return bMoveAxis(raDip, "Dip", dTarget, &TCalRigMovement::RigSpeedDip);
}

bool TCalRigCommunicator::bMoveToolFace(double dTarget) {
    return bMoveAxis(raToolFace, "ToolFace", dTarget, &TCalRigMovement::RigSpeedTF);
}

bool TCalRigCommunicator::bUpdateAzimuth() {
    return bUpdateAxis(raAzimuth, "Azimuth Update", &TCalRigCommunicator::vSetAzimuth);
}

bool TCalRigCommunicator::bUpdateDip() {
    return bUpdateAxis(raDip, "Dip Update", &TCalRigCommunicator::vSetDip);
}

bool TCalRigCommunicator::bUpdateToolFace() {
    return bUpdateAxis(raToolFace, "TF Update", &TCalRigCommunicator::vSetToolFace);
}

// ------------------------------------------------------------------ log texts

std::string TCalRigCommunicator::sDescribeCommand(const TCalRigRequest& request) {
    const TCalRigRequest::TBytes bytes = request.bytes();
    std::string text = "Length: " + plat::intToStr(request.uLength) + ", ";
    text += "Type: 0x" + plat::intToHex(request.uType, 2) + ", ";
    text += "Axis: 0x" + plat::intToHex(request.uAxis, 2) + ", ";
    // Position reads send a zero target, so the target is left out of their description.
    if (request.uType != rtGetPosition)
        text += "Target: " + plat::formatFloat("000.000", request.dTarget) + ", ";
    text += "Packet: " + hexDump(bytes.data(), bytes.size()) + ", ";
    return text;
}

std::string TCalRigCommunicator::sDescribeResponse(const TCalRigReply& reply) {
    std::string text = "Length: " + plat::intToStr(reply.uLength()) + ", ";
    text += "Response: " + plat::intToStr(reply.uResponse()) + ", ";
    text += "Flags: 0x" + plat::intToHex(reply.uFlags(), 2) + ", ";
    text += "Return: " + plat::intToStr(reply.uReturn()) + ", ";
    text += "Axis: " + plat::intToStr(reply.uAxis()) + ", ";
    text += "Position: " + plat::formatFloat("000.000", reply.dPosition()) + ", ";
    text += "Packet: " + hexDump(reply.raw.data(), reply.raw.size()) + ", ";
    return text;
}

// ------------------------------------------------------------------------ log

void TCalRigCommunicator::vLogInfo(const std::string& sText, int iLine) {
    // __FILE__ names this source, while the line number comes from the caller.
    m_pRigLog->vLogInfo(sText, __FILE__, iLine);
}

void TCalRigCommunicator::vLogError(const std::string& sText, int iLine) {
    m_pRigLog->vLogError(sText, __FILE__, iLine);
}
