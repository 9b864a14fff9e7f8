#pragma once
// Serial port over termios: the stand-in for the COM-port component. Raw 8N1,
// no flow control, DTR and RTS off, per-call read and write time-outs. Every
// failure is raised as plat::EComError with a readable message.
//
// One thread drives a port at a time (the link's rule); the port object is
// not shared between threads.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace plat {

/// What the link needs of a serial port; a fake stands in for it in tests.
class ISerialPort {
public:
    virtual ~ISerialPort() = default;

    /// Device path (or "COMn" name, resolved through PortNames when opened).
    virtual void setDeviceName(const std::string& name) = 0;
    virtual std::string deviceName() const = 0;
    virtual void setBaudRate(uint32_t baud) = 0;
    /// Time-out of one read call and of one write call, in ms.
    virtual void setTimeouts(uint32_t readMs, uint32_t writeMs) = 0;

    /// Opens and configures the port; raises EComError.
    virtual void open() = 0;
    /// Closes the port (nothing when closed); raises EComError when the
    /// driver refuses.
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    /// Bytes waiting in the input queue; raises EComError.
    virtual uint32_t inputCount() = 0;
    /// Discards the input queue; raises EComError.
    virtual void purgeInput() = 0;
    /// Waits at most the read time-out for one byte. False when none came;
    /// EComError when the device failed or went away.
    virtual bool readByte(uint8_t& b) = 0;
    /// As readByte, waiting at most min(waitMs, read time-out).
    virtual bool readByteWithin(uint8_t& b, uint32_t waitMs) = 0;
    /// Writes all bytes within the write time-out; a failed or short write
    /// raises EComError.
    virtual void write(const uint8_t* data, size_t count) = 0;
    /// The device is still attached (open, not hung up, node present).
    virtual bool isDevicePresent() = 0;
};

class SerialPort : public ISerialPort {
public:
    SerialPort() = default;
    ~SerialPort() override;
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    void setDeviceName(const std::string& name) override { m_name = name; }
    std::string deviceName() const override { return m_name; }
    void setBaudRate(uint32_t baud) override;
    void setTimeouts(uint32_t readMs, uint32_t writeMs) override;

    void open() override;
    void close() override;
    bool isOpen() const override { return m_fd >= 0; }

    uint32_t inputCount() override;
    void purgeInput() override;
    bool readByte(uint8_t& b) override;
    bool readByteWithin(uint8_t& b, uint32_t waitMs) override;
    void write(const uint8_t* data, size_t count) override;
    bool isDevicePresent() override;

    /// The path the port was opened on (empty while closed).
    const std::string& openPath() const { return m_path; }

private:
    void applyLineSettings();
    [[noreturn]] void fail(const std::string& what, int err);

    std::string m_name;
    std::string m_path;
    uint32_t m_baud = 9600;
    uint32_t m_readTimeoutMs = 250;
    uint32_t m_writeTimeoutMs = 250;
    std::atomic<int> m_fd{-1}; ///< asked whether open from other threads
};

} // namespace plat
