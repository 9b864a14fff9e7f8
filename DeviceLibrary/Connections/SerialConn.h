#pragma once
// The serial-port transport of the tool link. The port is configured once
// (9600 8N1, no flow control, DTR and RTS off, 250 ms read and write
// time-outs) and named before opening; opening sets the connection type to
// UNKNOWN. Port names are "COMn" (see plat::PortNames) or device paths.

#include <memory>

#include "DeviceLibrary/Connections/Communicator.h"
#include "Platform/Hardware/SerialPort.h"

class TSerialConn : public ICommunicator {
public:
    /// Longest single wait of a deadline read on the port, so a cancel or a
    /// deadline is seen soon after it falls due.
    static constexpr uint32_t READ_SLICE_MS = 50;

    /// port: the serial port to drive; none = the termios port.
    TSerialConn(TLogFile* log, TConnectionState* state, std::unique_ptr<plat::ISerialPort> port = {});
    ~TSerialConn() override;

    /// Names the port; ignored while open.
    void vSetPort(const std::string& portName);
    /// The port name given to vSetPort (also while closed).
    std::string sGetConfiguredPort() const { return m_sPortName; }

    bool bSetTimeouts(uint32_t readMs, uint32_t writeMs) override;
    bool bOpen() override;
    bool bClose() override;
    bool bIsOpen() override { return m_pPort->isOpen(); }
    uint32_t iBytesWaiting() override;
    bool bIsDevicePresent() override;
    void vPurgeRx() override;
    /// Empty while closed; the COM name (or the device path) while open.
    std::string sGetPortName() override;

    void vTxChar(uint8_t b) override;
    void vTxChars(const uint8_t* bytes, uint16_t count) override;
    uint32_t iRxInput(uint8_t* buffer, uint32_t max) override;
    bool bIsSerial() override { return true; }
    bool bIsD2XX() override { return false; }

protected:
    bool bRxOneByte(uint8_t& b) override;
    std::string sGetLabelClass() const override { return "TSerialConn"; }

private:
    void vConfigurePort();
    void vSend(const uint8_t* bytes, size_t count, const char* method);

    std::unique_ptr<plat::ISerialPort> m_pPort;
    std::string m_sPortName;
};
