#pragma once
// The FTDI D2XX driver's calls as the link uses them, one method per role
// (status 0 = success, as the driver's FT_OK), and the real backend over
// libftdi1.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace plat {

/// One record of the device-information list.
struct FtdiDeviceInfo {
    uint32_t flags = 0; ///< bit 0: the device is open in some process
    std::string serialNumber;
    std::string description;
};

using FtdiHandle = uintptr_t; ///< 0 = no device

/// Driver statuses (the D2XX values the callers may see).
enum FtdiStatus : int {
    FTDI_OK = 0,
    FTDI_INVALID_HANDLE = 1,
    FTDI_DEVICE_NOT_FOUND = 2,
    FTDI_DEVICE_NOT_OPENED = 3,
    FTDI_IO_ERROR = 4,
    FTDI_OTHER_ERROR = 18,
};

class IFtdiApi {
public:
    virtual ~IFtdiApi() = default;
    virtual int createDeviceInfoList(uint32_t& count) = 0;
    /// The records of the last created list, in driver order.
    virtual int getDeviceInfoList(std::vector<FtdiDeviceInfo>& list) = 0;
    virtual int openBySerialNumber(const std::string& serial, FtdiHandle& handle) = 0;
    /// The virtual COM port number; -1 when the device has none.
    virtual int getComPortNumber(FtdiHandle h, int32_t& port) = 0;
    virtual int setBaudRate(FtdiHandle h, uint32_t baud) = 0;
    /// 8 data bits, 1 stop bit, no parity is (8, 0, 0) as in D2XX.
    virtual int setDataCharacteristics(FtdiHandle h, uint8_t bits, uint8_t stopBits, uint8_t parity) = 0;
    /// Flow control none is (0, 0, 0).
    virtual int setFlowControl(FtdiHandle h, uint16_t mode, uint8_t xon, uint8_t xoff) = 0;
    virtual int setTimeouts(FtdiHandle h, uint32_t readMs, uint32_t writeMs) = 0;
    virtual int purgeRx(FtdiHandle h) = 0;
    virtual int getStatus(FtdiHandle h, uint32_t& rxCount, uint32_t& txCount, uint32_t& events) = 0;
    /// Reads up to n bytes, waiting at most the read time-out for the first.
    virtual int read(FtdiHandle h, uint8_t* buf, uint32_t n, uint32_t& got) = 0;
    virtual int write(FtdiHandle h, const uint8_t* buf, uint32_t n, uint32_t& written) = 0;
    /// The Win32-style comm-state query: non-zero (true) when it succeeds.
    virtual bool getCommState(FtdiHandle h) = 0;
    virtual int close(FtdiHandle h) = 0;
};

/// The real driver on libftdi1. Multi-channel chips are listed once per
/// interface, " A", " B" ... appended to serial and description as D2XX
/// lists them. Opening detaches the kernel's ftdi_sio driver and re-attaches
/// it on close. There is no virtual COM port: getComPortNumber gives -1.
class FtdiApi : public IFtdiApi {
public:
    /// Vendor and product ids searched; (0, 0) means FTDI's default ids.
    explicit FtdiApi(std::vector<std::pair<uint16_t, uint16_t>> ids = {});
    ~FtdiApi() override;
    FtdiApi(const FtdiApi&) = delete;
    FtdiApi& operator=(const FtdiApi&) = delete;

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

    /// The last libftdi error text (for logs).
    std::string lastError() const;

private:
    struct Device;
    Device* device(FtdiHandle h);
    /// Pulls what the chip holds into the ring; false on a USB error.
    bool drain(Device& d, uint32_t waitMs);

    std::vector<std::pair<uint16_t, uint16_t>> m_ids;
    std::vector<FtdiDeviceInfo> m_list;
    std::vector<std::unique_ptr<Device>> m_open;
    std::string m_lastError;
    mutable std::mutex m_mutex;
};

} // namespace plat
