#pragma once
// The USB transport of the tool link over the FTDI D2XX driver: finds the
// first free device whose description it recognises, opens it, configures
// 9600 8N1 without flow control and decides from the description whether the
// tool is on the cable directly or behind the wireline modems.

#include <atomic>
#include <memory>
#include <mutex>

#include "DeviceLibrary/Connections/Communicator.h"
#include "Platform/Hardware/FtdiApi.h"

class TD2XXConn : public ICommunicator {
public:
    /// api: the driver (shared with whoever feeds a fake); none = libftdi1.
    TD2XXConn(TLogFile* log, TConnectionState* state, std::shared_ptr<plat::IFtdiApi> api = {});
    ~TD2XXConn() override;

    bool bSetTimeouts(uint32_t readMs, uint32_t writeMs) override;
    bool bOpen() override;
    bool bClose() override;
    bool bIsOpen() override { return m_handle != 0; }
    uint32_t iBytesWaiting() override;
    bool bIsDevicePresent() override;
    void vPurgeRx() override;
    std::string sGetPortName() override;

    void vTxChar(uint8_t b) override;
    void vTxChars(const uint8_t* bytes, uint16_t count) override;
    uint32_t iRxInput(uint8_t* buffer, uint32_t max) override;
    bool bIsSerial() override { return false; }
    bool bIsD2XX() override { return true; }

    /// Sets the connection type from a device description; false (with a
    /// Warning line) when the description is not one of the tool's.
    bool bMatchDescription(const std::string& description);
    /// Configures the opened device: 9600 8N1, no flow control, 250 ms
    /// time-outs; a failing step logs its error and the next one runs.
    void vConfigureDevice(plat::FtdiHandle handle);

protected:
    bool bRxOneByte(uint8_t& b) override;
    std::string sGetLabelClass() const override { return "TD2XXConn"; }

private:
    void vSend(const uint8_t* bytes, size_t count, const char* method, const std::string& failText);

    std::shared_ptr<plat::IFtdiApi> m_pApi;
    // The thread that drives the link opens and closes it; others (the
    // tool poll, the connection display) ask whether it is open and its
    // port name meanwhile.
    std::atomic<plat::FtdiHandle> m_handle{0};
    mutable std::mutex m_nameMutex; ///< guards the port name
    std::string m_sPortName;
    uint32_t m_readTimeoutMs = 250;
};
