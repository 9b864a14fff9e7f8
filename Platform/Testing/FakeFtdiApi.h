#pragma once
// In-memory D2XX driver for tests: a device list with opened flags, failure
// injection per call, an RX queue (fed by the test or the simulated tool) and
// a record of everything written. Thread-safe. A read with nothing queued
// waits the read time-out on plat::clock(), so virtual time moves.

#include "Platform/Hardware/FtdiApi.h"

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>

namespace plat {

class FakeFtdiApi : public IFtdiApi {
public:
    enum class Call {
        CreateList,
        GetList,
        Open,
        GetComPort,
        SetBaudRate,
        SetDataCharacteristics,
        SetFlowControl,
        SetTimeouts,
        Purge,
        GetStatus,
        Read,
        Write,
        GetCommState,
        Close,
    };

    struct Device {
        FtdiDeviceInfo info;
        int32_t comPort = -1;
        bool present = true;
    };

    /// Adds a device; bit 0 of flags marks it open elsewhere.
    void addDevice(const std::string& description, const std::string& serial, uint32_t flags = 0,
                   int32_t comPort = -1);
    /// Makes every later call of that kind fail (status FTDI_IO_ERROR), or
    /// succeed again.
    void setFailure(Call call, bool fail = true);
    /// The driver refuses to open that device although the list does not
    /// flag it (claimed by another process, as libusb reports it).
    void refuseOpen(const std::string& serial);
    /// Removes the open device (comm-state fails, reads fail).
    void unplug();

    /// Bytes the device will deliver.
    void feedRx(const std::string& bytes);
    void feedRx(const uint8_t* data, size_t n);
    /// Everything written so far, and clears it.
    std::string takeWritten();
    std::string written() const;
    /// Called (outside the fake's lock) with every successful write.
    void setWriteHook(std::function<void(const std::string&)> hook);

    bool isOpen() const;
    std::string openedSerial() const;
    uint32_t lastBaud() const;
    int callCount(Call call) const;

    int createDeviceInfoList(uint32_t& count) override;
    int getDeviceInfoList(std::vector<FtdiDeviceInfo>& list) override;
    int openBySerialNumber(const std::string& serial, FtdiHandle& handle) override;
    int getComPortNumber(FtdiHandle h, int32_t& port) override;
    int setBaudRate(FtdiHandle h, uint32_t baud) override;
    int setDataCharacteristics(FtdiHandle h, uint8_t bits, uint8_t stopBits, uint8_t parity) override;
    int setFlowControl(FtdiHandle h, uint16_t mode, uint8_t xon, uint8_t xoff) override;
    int setTimeouts(FtdiHandle h, uint32_t readMs, uint32_t writeMs) override;
    int purgeRx(FtdiHandle h) override;
    int getStatus(FtdiHandle h, uint32_t& rxCount, uint32_t& txCount, uint32_t& events) override;
    int read(FtdiHandle h, uint8_t* buf, uint32_t n, uint32_t& got) override;
    int write(FtdiHandle h, const uint8_t* buf, uint32_t n, uint32_t& written) override;
    bool getCommState(FtdiHandle h) override;
    int close(FtdiHandle h) override;

private:
    /// Counts the call; true when it is to fail.
    bool enter(Call call);
    bool validHandle(FtdiHandle h) const;

    mutable std::mutex m_mutex;
    std::vector<Device> m_devices;
    std::vector<FtdiDeviceInfo> m_snapshot;
    std::set<Call> m_failing;
    std::set<std::string> m_refused;
    std::map<Call, int> m_calls;
    std::deque<uint8_t> m_rx;
    std::string m_written;
    std::function<void(const std::string&)> m_writeHook;
    int m_openIndex = -1;
    uint32_t m_readTimeoutMs = 250;
    uint32_t m_baud = 0;
    bool m_unplugged = false;
};

} // namespace plat
