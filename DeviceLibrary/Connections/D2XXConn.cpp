/*
 * Opens the tool over the FTDI driver interface. bOpen lists the devices, skips the flagged and
 * unrecognised ones, and opens the first one the driver accepts. Matching a description sets the
 * connection type in the shared state before the open is tried. That is why a refused device leads
 * to vSetDisconnected when no other device opens. Sends and reads go to the driver through the
 * stored handle, and closing clears the port name and marks the state disconnected.
 */
#include "DeviceLibrary/Connections/D2XXConn.h"

#include "DeviceLibrary/Connections/ConnExceptions.h"
#include "DeviceLibrary/Connections/ConnectionState.h"
#include "DeviceLibrary/Logging/LogFile.h"
#include "DeviceLibrary/Support/MXLock.h"
#include "Platform/Clock.h"

namespace {

// One recognised description prefix, with the connection type and modem revision it implies and
// the line logged on a match.
struct DescriptionPattern {
    const char* pattern;
    bool modem;
    uint8_t revision;
    const char* logLine;
};

// The longer wireline pattern comes before its prefix.
const DescriptionPattern kPatterns[] = {
    {"VRK 2DNSGyro", false, 0, "Connected By: DIRECT"},
    {"VRK Wireline Interface R0", true, 0, "Connected By: OLD MODEM"},
    {"VRK Wireline Interface", true, 1, "Connected By: NEW MODEM"},
};

} // namespace

TD2XXConn::TD2XXConn(TLogFile* log, TConnectionState* state, std::shared_ptr<plat::IFtdiApi> api)
    : ICommunicator(log, state, "D2XX"), m_pApi(api ? std::move(api) : std::make_shared<plat::FtdiApi>()) {}

TD2XXConn::~TD2XXConn() {
    bClose();
    m_handle = 0;
}

bool TD2XXConn::bSetTimeouts(uint32_t readMs, uint32_t writeMs) {
    if (m_handle == 0 || m_pApi->setTimeouts(m_handle, readMs, writeMs) != plat::FTDI_OK)
        return false;
    // The read time-out is stored only when the driver accepts it; bRxOneByte sleeps that long
    // after a failed read.
    m_readTimeoutMs = readMs;
    return true;
}

bool TD2XXConn::bOpen() {
    // Already open: the open device is kept and no list is built.
    if (m_handle != 0)
        return true;
    uint32_t count = 0;
    if (m_pApi->createDeviceInfoList(count) != plat::FTDI_OK) {
        if (m_pLog)
            m_pLog->vLogError("Create Device List Error", __FILE__, __LINE__);
        return false;
    }
    if (m_pLog)
        m_pLog->vLogVerbose("Created Device List", __FILE__, __LINE__);
    std::vector<plat::FtdiDeviceInfo> devices;
    if (m_pApi->getDeviceInfoList(devices) != plat::FTDI_OK) {
        if (m_pLog)
            m_pLog->vLogError("Get Device List Error.", __FILE__, __LINE__);
        return false;
    }
    bool refused = false;
    for (const auto& device : devices) {
        if (m_pLog)
            m_pLog->vLogInfo("Checking Device: " + device.description, __FILE__, __LINE__);
        // Entries with the lowest flag bit set are passed over as already connected, as their log
        // line says.
        if (device.flags & 1u) {
            if (m_pLog)
                m_pLog->vLogVerbose("Device Already Connected", __FILE__, __LINE__);
            continue;
        }
        // A match already sets the connection type, even if the open below fails.
        if (!bMatchDescription(device.description)) {
            if (m_pLog)
                m_pLog->vLogVerbose("Not Correct Device", __FILE__, __LINE__);
            continue;
        }
        plat::FtdiHandle handle = 0;
        if (m_pApi->openBySerialNumber(device.serialNumber, handle) != plat::FTDI_OK || handle == 0) {
            // The driver refused the device (claimed by another process,
            // unplugged meanwhile, no rights). libusb only learns that a
            // device is open elsewhere when claiming it fails, so this is
            // the "open elsewhere" case of the list: try the next device.
            if (m_pLog) {
                m_pLog->vLogError("Unable To Open Device: " + device.serialNumber, __FILE__, __LINE__);
                m_pLog->vLogVerbose("Device Already Connected", __FILE__, __LINE__);
            }
            refused = true;
            continue;
        }
        m_handle = handle;
        vConfigureDevice(m_handle);
        if (m_pLog)
            m_pLog->vLogInfo("Connected to tool", __FILE__, __LINE__);
        // The receive queue is purged so that bytes queued before this open are dropped, and the
        // observer is told so the display shows the new port.
        m_pApi->purgeRx(m_handle);
        m_pState->vNotifyObserver();
        return true;
    }
    if (m_pLog)
        m_pLog->vLogError("No Matches In Device List", __FILE__, __LINE__);
    // A refused device had set its connection type already; nothing is open.
    if (refused)
        m_pState->vSetDisconnected();
    return false;
}

bool TD2XXConn::bMatchDescription(const std::string& description) {
    for (const auto& p : kPatterns) {
        // The check is whether the description starts with the pattern; the first table entry that
        // matches wins.
        if (description.compare(0, std::char_traits<char>::length(p.pattern), p.pattern) != 0)
            continue;
        if (p.modem) {
            // Modem first, then the revision, since the revision is stored only on a modem type.
            m_pState->vSetModem();
            m_pState->vSetModemRevision(p.revision);
        } else {
            m_pState->vSetDirect();
        }
        if (m_pLog)
            m_pLog->vLogInfo(p.logLine, __FILE__, __LINE__);
        return true;
    }
    if (m_pLog)
        m_pLog->vLogWarning("Description Not Recognized", __FILE__, __LINE__);
    return false;
}

void TD2XXConn::vConfigureDevice(plat::FtdiHandle handle) {
    auto fail = [&](const char* text) {
        if (m_pLog)
            m_pLog->vLogError(text, __FILE__, __LINE__);
    };
    int32_t port = -1;
    // A failed query or a negative port number leaves the name empty.
    const std::string name = m_pApi->getComPortNumber(handle, port) == plat::FTDI_OK && port >= 0
                                 ? "COM" + std::to_string(port)
                                 : "";
    {
        std::lock_guard<std::mutex> lock(m_nameMutex);
        m_sPortName = name; // empty: shown as "-"
    }
    // Each setting is tried even after an earlier one failed; failures are only logged, and bOpen
    // still reports success.
    if (m_pApi->setBaudRate(handle, 9600) != plat::FTDI_OK)
        fail("BaudRate set error.");
    if (m_pApi->setDataCharacteristics(handle, 8, 0, 0) != plat::FTDI_OK)
        fail("Data Characteristics set error.");
    if (m_pApi->setFlowControl(handle, 0, 0, 0) != plat::FTDI_OK)
        fail("Flow Control set error.");
    if (m_pApi->setTimeouts(handle, 250, 250) != plat::FTDI_OK)
        fail("Read/Write Timeout set error.");
    if (m_pLog)
        m_pLog->vLogInfo("9600, 8Bits, 1STOPBIT, NOPARITY, NOFLOW", __FILE__, __LINE__);
}

bool TD2XXConn::bClose() {
    // Closing an unopened connection does nothing, still returns true and leaves the connection
    // type as it is.
    if (m_handle != 0) {
        m_pApi->close(m_handle);
        m_handle = 0;
        {
            std::lock_guard<std::mutex> lock(m_nameMutex);
            m_sPortName.clear();
        }
        if (m_pLog)
            m_pLog->vLogInfo("D2XX CONNECTION CLOSED", __FILE__, __LINE__);
        m_pState->vSetDisconnected();
    }
    return true;
}

uint32_t TD2XXConn::iBytesWaiting() {
    if (m_handle == 0)
        return 0;
    uint32_t rx = 0, tx = 0, ev = 0;
    if (m_pApi->getStatus(m_handle, rx, tx, ev) != plat::FTDI_OK)
        throw ERxConn("D2XX Library Read Failure");
    return rx;
}

bool TD2XXConn::bIsDevicePresent() {
    return m_handle != 0 && m_pApi->getCommState(m_handle);
}

void TD2XXConn::vPurgeRx() {
    if (m_handle != 0)
        m_pApi->purgeRx(m_handle);
}

std::string TD2XXConn::sGetPortName() {
    return locked(m_nameMutex, [&] { return m_sPortName.empty() ? "-" : m_sPortName; });
}

void TD2XXConn::vSend(const uint8_t* bytes, size_t count, const char* method, const std::string& failText) {
    vCheckTxAllowed();
    std::vector<uint8_t> wire;
    std::string logText;
    vFormatTx(bytes, count, wire, logText);
    uint32_t written = 0;
    const int status = m_pApi->write(m_handle, wire.data(), static_cast<uint32_t>(wire.size()), written);
    // Activity is marked before the result is checked, so a failed write still counts as a send.
    m_pState->vMarkActivity();
    // A short write counts as a failure, the same as an error status.
    if (status != plat::FTDI_OK || written != wire.size()) {
        if (m_pLog)
            m_pLog->vLogError("##FAIL SND##: " + logText, __FILE__, __LINE__);
        throw ETxConn(failText);
    }
    vLogSent(logText, method);
}

void TD2XXConn::vTxChar(uint8_t b) {
    vSend(&b, 1, "vTxChar", "Unable To Send: " + std::to_string(b));
}

void TD2XXConn::vTxChars(const uint8_t* bytes, uint16_t count) {
    vSend(bytes, count, "vTxChars", "Unable To Send: " + std::to_string(count) + " Bytes");
}

uint32_t TD2XXConn::iRxInput(uint8_t* buffer, uint32_t max) {
    if (m_handle == 0)
        return 0;
    uint32_t rx = 0, tx = 0, ev = 0;
    if (m_pApi->getStatus(m_handle, rx, tx, ev) != plat::FTDI_OK)
        throw ERxConn("Get Status Failed");
    // A buffer of fewer than 2 bytes receives nothing, and with max 0 not even the terminator is
    // written.
    if (rx == 0 || max < 2) {
        if (max > 0)
            buffer[0] = 0;
        return 0;
    }
    // Two bytes of the buffer are held back, one of them for the terminator. With max 64 and 100
    // waiting, 62 are requested and at most buffer[62] is set to 0.
    const uint32_t want = rx < max - 2 ? rx : max - 2;
    uint32_t got = 0;
    if (m_pApi->read(m_handle, buffer, want, got) != plat::FTDI_OK)
        throw ERxConn("Read Failed");
    buffer[got] = 0;
    std::string text;
    // Bytes are logged as hex unless the link is in terminal mode.
    const bool hex = !bIsTerminalMode();
    for (uint32_t i = 0; i < got; ++i)
        vLogByte(text, buffer[i], hex);
    vLogReceived(text, "iRxInput");
    return got;
}

bool TD2XXConn::bRxOneByte(uint8_t& b) {
    uint32_t got = 0;
    // Here a closed handle is an error, not the empty result that iRxInput gives.
    if (m_handle == 0)
        throw ENotConnected();
    // A failed call or no byte: the same position is tried again; the
    // driver's read time-out paces the retries.
    if (m_pApi->read(m_handle, &b, 1, got) != plat::FTDI_OK) {
        plat::Sleep(m_readTimeoutMs);
        return false;
    }
    return got == 1;
}
