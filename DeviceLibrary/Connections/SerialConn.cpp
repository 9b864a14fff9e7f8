/*
 * Runs the tool link over a serial port object, either injected or created here. The port is named
 * with vSetPort before bOpen. Opening sets the connection type to unknown, as the serial path has
 * no device description to tell direct from modem, and bClose sets it to disconnected. Port errors
 * are rethrown as the link's receive or send exceptions, and reads take bytes one at a time with a
 * bounded wait for each.
 */
#include "DeviceLibrary/Connections/SerialConn.h"

#include "DeviceLibrary/Connections/ConnExceptions.h"
#include "DeviceLibrary/Connections/ConnectionState.h"
#include "DeviceLibrary/Logging/LogFile.h"
#include "Platform/Exceptions.h"
#include "Platform/Hardware/PortNames.h"
#include "Platform/Hardware/SerialPortList.h"
#include "Platform/Text.h"

TSerialConn::TSerialConn(TLogFile* log, TConnectionState* state, std::unique_ptr<plat::ISerialPort> port)
    : ICommunicator(log, state, "Serial"),
      m_pPort(port ? std::move(port) : std::make_unique<plat::SerialPort>()) {
    // The port starts with an empty device name, 9600 baud and 250 ms time-outs; vSetPort supplies
    // the name.
    vConfigurePort();
}

TSerialConn::~TSerialConn() {
    // Closes without a log line and without touching the connection type.
    try {
        m_pPort->close();
    } catch (const plat::Exception&) {
    }
}

void TSerialConn::vConfigurePort() {
    m_pPort->setDeviceName("");
    m_pPort->setBaudRate(9600);
    m_pPort->setTimeouts(250, 250);
}

void TSerialConn::vSetPort(const std::string& portName) {
    // A rename while open is ignored, so the open port and its stored name stay in step.
    if (m_pPort->isOpen())
        return;
    m_sPortName = portName;
    m_pPort->setDeviceName(portName);
}

bool TSerialConn::bSetTimeouts(uint32_t readMs, uint32_t writeMs) {
    try {
        m_pPort->setTimeouts(readMs, writeMs);
    } catch (...) {
        return false;
    }
    return true;
}

bool TSerialConn::bOpen() {
    if (m_pPort->isOpen())
        return true;
    if (m_pLog) {
        m_pLog->vLogInfo("Connecting To ComPort", __FILE__, __LINE__);
        m_pLog->vLogInfo(plat::PortNames::instance().toPath(m_pPort->deviceName()), __FILE__, __LINE__);
    }
    try {
        m_pPort->open();
    } catch (const plat::EComError& e) {
        if (m_pLog)
            m_pLog->vLogError(e.message(), __FILE__, __LINE__);
        return false;
    }
    if (m_pLog)
        m_pLog->vLogInfo("Connected Serial: " + sGetPortName(), __FILE__, __LINE__);
    m_pState->vSetUnknown();
    return true;
}

bool TSerialConn::bClose() {
    if (!m_pPort->isOpen())
        return true;
    try {
        m_pPort->close();
    } catch (const plat::EComError&) {
        // If closing fails the result is false and the connection type is left unchanged.
        return false;
    }
    if (m_pLog)
        m_pLog->vLogInfo("SERIAL CONNECTION CLOSED", __FILE__, __LINE__);
    m_pState->vSetDisconnected();
    return true;
}

uint32_t TSerialConn::iBytesWaiting() {
    if (!m_pPort->isOpen())
        return 0;
    try {
        return m_pPort->inputCount();
    } catch (const plat::EComError& e) {
        throw ERxConn(e.message());
    }
}

bool TSerialConn::bIsDevicePresent() {
    if (!m_pPort->isOpen())
        return false;
    const std::string name = sGetPortName();
    for (const auto& present : plat::listSerialPorts()) {
        // Listed names are brought to the form that sGetPortName returns before the comparison; a
        // listed match defers to the port's own check.
        const std::string p =
            plat::PortNames::comNumber(present) ? present : plat::PortNames::instance().toName(present);
        if (plat::sameText(p, name))
            return m_pPort->isDevicePresent();
    }
    // Devices outside the system's list (pseudo-terminals, paths given
    // directly) are judged by the port itself.
    return !plat::PortNames::comNumber(name) && m_pPort->isDevicePresent();
}

void TSerialConn::vPurgeRx() {
    try {
        m_pPort->purgeInput();
    } catch (const plat::EComError&) {
    }
}

std::string TSerialConn::sGetPortName() {
    if (!m_pPort->isOpen())
        return "";
    // Names carrying a COM number are shown as "COM" plus that number; others go through the
    // platform's name mapping.
    if (auto n = plat::PortNames::comNumber(m_sPortName))
        return "COM" + std::to_string(*n);
    return plat::PortNames::instance().toName(m_sPortName);
}

void TSerialConn::vSend(const uint8_t* bytes, size_t count, const char* method) {
    vCheckTxAllowed();
    std::vector<uint8_t> wire;
    std::string logText;
    vFormatTx(bytes, count, wire, logText);
    try {
        m_pPort->write(wire.data(), wire.size());
    } catch (const plat::EComError& e) {
        if (m_pLog)
            m_pLog->vLogError("##FAIL SND##: " + e.message() + " -- " + logText, __FILE__, __LINE__);
        throw ETxConn(e.message());
    }
    // Unlike the D2XX send, activity is marked only after the write succeeded.
    m_pState->vMarkActivity();
    vLogSent(logText, method);
}

void TSerialConn::vTxChar(uint8_t b) {
    vSend(&b, 1, "vTxChar");
}

void TSerialConn::vTxChars(const uint8_t* bytes, uint16_t count) {
    vSend(bytes, count, "vTxChars");
}

uint32_t TSerialConn::iRxInput(uint8_t* buffer, uint32_t max) {
    if (!m_pPort->isOpen())
        return 0;
    uint32_t waiting = 0;
    try {
        waiting = m_pPort->inputCount();
    } catch (const plat::EComError& e) {
        throw ERxConn(e.message());
    }
    if (waiting == 0 || max < 2) {
        if (max > 0)
            buffer[0] = 0;
        return 0;
    }
    // As in the D2XX read, two places are held back: max 64 with 100 waiting reads at most 62
    // bytes, leaving room for the terminator written after the loop.
    const uint32_t want = waiting < max - 2 ? waiting : max - 2;
    uint32_t got = 0;
    int misses = 0;
    std::string text;
    const bool hex = !bIsTerminalMode();
    // The bytes are known to be waiting; a few empty attempts in a row mean
    // they went away (purged), so stop rather than wait for them.
    while (got < want && misses < 4) {
        uint8_t b = 0;
        bool ok = false;
        try {
            ok = m_pPort->readByteWithin(b, READ_SLICE_MS);
        } catch (const plat::EComError& e) {
            throw ERxConn(e.message());
        }
        if (!ok) {
            // Misses count only in a row: each byte resets them, so four empty slices back to back
            // end the read with what has arrived.
            ++misses;
            continue;
        }
        misses = 0;
        buffer[got++] = b;
        vLogByte(text, b, hex);
    }
    buffer[got] = 0;
    vLogReceived(text, "iRxInput");
    return got;
}

bool TSerialConn::bRxOneByte(uint8_t& b) {
    try {
        // Waits at most READ_SLICE_MS and returns false when no byte came in that time.
        return m_pPort->readByteWithin(b, READ_SLICE_MS);
    } catch (const plat::EComError& e) {
        // A port time-out is no error; anything else (device gone) is.
        throw ERxConn(e.message());
    }
}
