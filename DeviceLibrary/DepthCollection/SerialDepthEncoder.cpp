/*
 * Serial transport shared by the encoder models. Connect and disconnect run under m_portLock,
 * while reads go straight to the reader so a close can break a read. Send and read helpers record
 * the port's open count, so that on an error vPortFailed can tell a dead device from a port
 * reopened in the meantime. Traffic goes to an optional log file as readable lines.
 */
#include "DeviceLibrary/DepthCollection/SerialDepthEncoder.h"

#include <algorithm>

#include "DeviceLibrary/Logging/LogFileLine.h"
#include "DeviceLibrary/Logging/LogPathLock.h"
#include "DeviceLibrary/Support/MXLock.h"
#include "Platform/Controls.h"
#include "Platform/Exceptions.h"
#include "Platform/Hardware/PortNames.h"
#include "Platform/Hardware/SerialPortList.h"
#include "Platform/Hardware/SerialReader.h"
#include "Platform/Paths.h"
#include "Platform/Text.h"

namespace {

/// Control characters of the traffic shown readably in the log.
std::string sReadable(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        // For example, a reply "12.5" followed by CR and LF logs as 12.5<CR><LF>; other control
        // bytes and DEL are logged as a hex code in angle brackets.
        if (c == '\r')
            out += "<CR>";
        else if (c == '\n')
            out += "<LF>";
        else if (c < 32 || c == 127)
            out += "<" + plat::intToHex(c, 2) + ">";
        else
            out += static_cast<char>(c);
    }
    return out;
}

} // namespace

TSerialDepthEncoder::TSerialDepthEncoder() : m_port(std::make_unique<plat::SerialReader>()) {}

TSerialDepthEncoder::~TSerialDepthEncoder() = default;

bool TSerialDepthEncoder::bReadPoint(TDepthPoint& point) {
    // The port lock is not taken here, so bDisconnect can close the port while bReadReply is
    // blocked and make that read fail.
    return bReadReply(*m_port, point);
}

bool TSerialDepthEncoder::bIsOpen() {
    return locked(m_portLock, [&] { return m_port->isOpen(); });
}

bool TSerialDepthEncoder::bConnect(const std::string& portName) {
    TMXLock lock(m_portLock);
    // Cleared before the close, so if configuring or opening throws, the encoder stays not
    // connected.
    m_connected = false;
    m_port->close();
    vConfigurePort(*m_port);
    m_port->setDeviceName(portName);
    m_port->open();
    m_connected = true;
    return true;
}

bool TSerialDepthEncoder::bDisconnect() {
    TMXLock lock(m_portLock);
    m_connected = false;
    m_port->close();
    return true;
}

bool TSerialDepthEncoder::bIsConnected() {
    return locked(m_portLock, [&] { return m_connected; });
}

std::string TSerialDepthEncoder::sGetDisplayName() {
    TMXLock lock(m_portLock);
    const std::string name = m_port->deviceName();
    if (const auto n = plat::PortNames::comNumber(name))
        return "COM" + std::to_string(*n);
    // A port without a COM number shows its device name, cut to at most 100 characters.
    return name.substr(0, 100);
}

void TSerialDepthEncoder::vFillSettingsView(plat::IControlPage& page) {
    auto box = page.findComboBox("PortsComboBox");
    if (!box)
        return;
    // A page filled again does not add its box twice.
    if (std::find(m_portBoxes.begin(), m_portBoxes.end(), box) == m_portBoxes.end())
        m_portBoxes.push_back(box);
    vRefreshPortBoxes();
}

void TSerialDepthEncoder::vRefreshPortBoxes() {
    const std::vector<std::string> ports = plat::listSerialPorts();
    const std::string current = sGetDisplayName();
    for (const auto& box : m_portBoxes) {
        box->clear();
        box->setSorted(false);
        int selected = -1;
        for (const auto& port : ports) {
            // The index is the count before the add, so it is the position the matching port takes
            // in the box; sorting is switched off so that position holds. It stays -1 when this
            // encoder's port is not in the list.
            if (port == current)
                selected = box->count();
            box->addItem(port);
        }
        box->setItemIndex(selected);
    }
}

void TSerialDepthEncoder::vSetLogFile(const std::string& path) {
    // Set under the port lock because vLogTraffic reads the path from the collector thread.
    locked(m_portLock, [&] { m_logPath = path; });
}

size_t TSerialDepthEncoder::iInputWaiting() {
    return m_port->inputCount();
}

void TSerialDepthEncoder::vSetUpPort(plat::SerialReader& port, uint32_t baudRate, uint32_t readTimeoutMs,
                                     uint32_t writeTimeoutMs) {
    port.close();
    port.setDeviceName("");
    port.setBaudRate(baudRate);
    port.setTimeouts(readTimeoutMs, writeTimeoutMs);
}

void TSerialDepthEncoder::vDiscardInput(plat::SerialReader& port) {
    const std::string dropped = port.readAvailable();
    if (!dropped.empty())
        vLogTraffic("TSerialDepthEncoder::Discarded", dropped);
}

void TSerialDepthEncoder::vSendPoll(plat::SerialReader& port, char poll) {
    // The open count from before the write is what vPortFailed compares against, so a reconnect
    // made while the write was failing is not undone.
    const uint64_t session = port.openCount();
    try {
        port.write(std::string(1, poll));
    } catch (const plat::EComError& e) {
        vPortFailed(port, e, session);
    }
    // Reached only on success, because vPortFailed always throws.
    vLogTraffic("TSerialDepthEncoder::Sent", std::string(1, poll));
}

std::string TSerialDepthEncoder::sReadLine(plat::SerialReader& port, char terminator) {
    const uint64_t session = port.openCount();
    try {
        std::string line = port.readUntil(terminator);
        vLogTraffic("TSerialDepthEncoder::Received", line);
        return line;
    } catch (const plat::ESerialTimeout&) {
        vLogTraffic("TSerialDepthEncoder::Timeout",
                    "no complete reply, " + std::to_string(port.inputCount()) + " bytes waiting");
        throw;
    } catch (const plat::EComError& e) {
        vPortFailed(port, e, session);
    }
}

void TSerialDepthEncoder::vPortFailed(plat::SerialReader& port, const plat::EComError& error,
                                      uint64_t session) {
    // A port closed by a disconnect has nothing more to say; on a port that
    // is open, the reader's failure or this error means the device failed.
    if (!port.isOpen())
        throw error;
    // The reader's own failure text is preferred, and the caught error's text is used only when
    // that is empty.
    const std::string failure = port.failure().empty() ? std::string(error.what()) : port.failure();
    // The encoder is no longer connected, so the views and the tracker see
    // it, and the port is released; unless a reconnect has opened the port
    // again meanwhile, which stays as it is.
    std::string name;
    {
        TMXLock lock(m_portLock);
        name = sGetDisplayName();
        // For example, if the read began at open count 4 and a reconnect has since made it 5, the
        // new session is left open and connected.
        if (port.openCount() == session) {
            m_connected = false;
            // Errors while closing are swallowed, so the error thrown below is always the port
            // failure.
            try {
                m_port->close();
            } catch (const plat::EComError&) {
            }
        }
    }
    vLogTraffic("TSerialDepthEncoder::Failed", failure);
    // Logging and throwing happen after the lock is released; vLogTraffic takes the lock itself to
    // read the path.
    throw plat::EComError("Depth encoder port " + name + " failed: " + failure);
}

double TSerialDepthEncoder::dConvertField(const std::string& field, const std::string& errorPrefix) {
    double value = 0;
    if (!plat::tryStrToFloat(plat::trim(field), value, '.'))
        throw plat::EArgumentException(errorPrefix + field);
    return value;
}

void TSerialDepthEncoder::vLogTraffic(const std::string& label, const std::string& bytes) {
    std::string path;
    {
        TMXLock lock(m_portLock);
        // The path is copied under the lock and the file is written outside it, so a slow disk
        // never holds up connect or disconnect.
        path = m_logPath;
    }
    if (path.empty())
        return;
    const std::string line = TLogFileLine(sReadable(bytes), label).sFormat();
    plat::forceDirectories(plat::path::extractFilePath(path));
    // The path lock is held while the line is appended.
    TLogPathLock fileLock(path);
    plat::appendFile(path, line);
}
