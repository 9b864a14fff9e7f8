/*
 * Simulates the D2XX driver in memory for tests. One mutex guards all state. Each driver entry
 * point first goes through enter(), which counts the call and reports whether the test asked it to
 * fail. Then it checks that the handle is the single fixed one and that a device is open. Opening
 * is by serial and allows one device at a time. Reads drain an RX queue that the test feeds and
 * wait out the read timeout on the process clock when the queue is empty. Writes accumulate into a
 * string, and a hook is called with each write.
 */
#include "Platform/Testing/FakeFtdiApi.h"

#include "Platform/Clock.h"

namespace plat {

namespace {
// The only handle the fake ever hands out. validHandle accepts just this value, and only while a
// device is open.
constexpr FtdiHandle kHandle = 0x5A17;
}

void FakeFtdiApi::addDevice(const std::string& description, const std::string& serial, uint32_t flags,
                            int32_t comPort) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Device d;
    d.info.flags = flags;
    d.info.serialNumber = serial;
    d.info.description = description;
    d.comPort = comPort;
    m_devices.push_back(d);
}

// A failing call is still counted by enter().
void FakeFtdiApi::setFailure(Call call, bool fail) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (fail)
        m_failing.insert(call);
    else
        m_failing.erase(call);
}

// Opening that serial fails even when bit 0 of its flags is clear.
void FakeFtdiApi::refuseOpen(const std::string& serial) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_refused.insert(serial);
}

// Status, read, write and comm-state then fail until the next successful open clears the flag.
void FakeFtdiApi::unplug() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_unplugged = true;
}

void FakeFtdiApi::feedRx(const std::string& bytes) {
    feedRx(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

void FakeFtdiApi::feedRx(const uint8_t* data, size_t n) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_rx.insert(m_rx.end(), data, data + n);
}

// Swapping hands back everything written and leaves the record empty in one locked step.
std::string FakeFtdiApi::takeWritten() {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::string s;
    s.swap(m_written);
    return s;
}

std::string FakeFtdiApi::written() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_written;
}

void FakeFtdiApi::setWriteHook(std::function<void(const std::string&)> hook) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_writeHook = std::move(hook);
}

bool FakeFtdiApi::isOpen() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_openIndex >= 0;
}

std::string FakeFtdiApi::openedSerial() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_openIndex >= 0 ? m_devices[static_cast<size_t>(m_openIndex)].info.serialNumber : std::string();
}

uint32_t FakeFtdiApi::lastBaud() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_baud;
}

int FakeFtdiApi::callCount(Call call) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_calls.find(call);
    return it == m_calls.end() ? 0 : it->second;
}

// Must be called with m_mutex held. Every driver call is counted, including those that then fail.
bool FakeFtdiApi::enter(Call call) {
    ++m_calls[call];
    return m_failing.count(call) != 0;
}

bool FakeFtdiApi::validHandle(FtdiHandle h) const {
    return h == kHandle && m_openIndex >= 0;
}

// Takes a snapshot, and getDeviceInfoList returns that snapshot, not the live list. A device added
// afterwards is not listed until this is called again. The open device shows bit 0 set in the
// snapshot.
int FakeFtdiApi::createDeviceInfoList(uint32_t& count) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (enter(Call::CreateList))
        return FTDI_IO_ERROR;
    m_snapshot.clear();
    for (size_t i = 0; i < m_devices.size(); ++i) {
        FtdiDeviceInfo info = m_devices[i].info;
        if (static_cast<int>(i) == m_openIndex)
            info.flags |= 1u;
        m_snapshot.push_back(info);
    }
    count = static_cast<uint32_t>(m_snapshot.size());
    return FTDI_OK;
}

int FakeFtdiApi::getDeviceInfoList(std::vector<FtdiDeviceInfo>& list) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (enter(Call::GetList))
        return FTDI_IO_ERROR;
    list = m_snapshot;
    return FTDI_OK;
}

int FakeFtdiApi::openBySerialNumber(const std::string& serial, FtdiHandle& handle) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The handle is zeroed first, so every failure path leaves it 0.
    handle = 0;
    if (enter(Call::Open))
        return FTDI_DEVICE_NOT_OPENED;
    // Only one device can be open at a time. A second open fails until close.
    if (m_openIndex >= 0)
        return FTDI_DEVICE_NOT_OPENED;
    for (size_t i = 0; i < m_devices.size(); ++i) {
        if (m_devices[i].info.serialNumber == serial) {
            // Bit 0 set by addDevice, or a refuseOpen, makes the open fail even though the serial
            // matched.
            if ((m_devices[i].info.flags & 1u) || m_refused.count(serial))
                return FTDI_DEVICE_NOT_OPENED;
            m_openIndex = static_cast<int>(i);
            m_unplugged = false;
            handle = kHandle;
            return FTDI_OK;
        }
    }
    return FTDI_DEVICE_NOT_FOUND;
}

int FakeFtdiApi::getComPortNumber(FtdiHandle h, int32_t& port) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (enter(Call::GetComPort) || !validHandle(h))
        return FTDI_IO_ERROR;
    port = m_devices[static_cast<size_t>(m_openIndex)].comPort;
    return FTDI_OK;
}

int FakeFtdiApi::setBaudRate(FtdiHandle h, uint32_t baud) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (enter(Call::SetBaudRate) || !validHandle(h))
        return FTDI_IO_ERROR;
    m_baud = baud;
    return FTDI_OK;
}

int FakeFtdiApi::setDataCharacteristics(FtdiHandle h, uint8_t, uint8_t, uint8_t) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return (enter(Call::SetDataCharacteristics) || !validHandle(h)) ? FTDI_IO_ERROR : FTDI_OK;
}

int FakeFtdiApi::setFlowControl(FtdiHandle h, uint16_t, uint8_t, uint8_t) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return (enter(Call::SetFlowControl) || !validHandle(h)) ? FTDI_IO_ERROR : FTDI_OK;
}

int FakeFtdiApi::setTimeouts(FtdiHandle h, uint32_t readMs, uint32_t) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (enter(Call::SetTimeouts) || !validHandle(h))
        return FTDI_IO_ERROR;
    m_readTimeoutMs = readMs;
    return FTDI_OK;
}

int FakeFtdiApi::purgeRx(FtdiHandle h) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (enter(Call::Purge) || !validHandle(h))
        return FTDI_IO_ERROR;
    m_rx.clear();
    return FTDI_OK;
}

int FakeFtdiApi::getStatus(FtdiHandle h, uint32_t& rxCount, uint32_t& txCount, uint32_t& events) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (enter(Call::GetStatus) || !validHandle(h) || m_unplugged)
        return FTDI_IO_ERROR;
    rxCount = static_cast<uint32_t>(m_rx.size());
    txCount = 0;
    events = 0;
    return FTDI_OK;
}

int FakeFtdiApi::read(FtdiHandle h, uint8_t* buf, uint32_t n, uint32_t& got) {
    got = 0;
    // The lock is released while sleeping so the test, or a write hook, can feed bytes during the
    // wait.
    uint32_t wait = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (enter(Call::Read) || !validHandle(h) || m_unplugged)
            return FTDI_IO_ERROR;
        while (got < n && !m_rx.empty()) {
            buf[got++] = m_rx.front();
            m_rx.pop_front();
        }
        // Queued bytes, or a request for zero bytes, return at once without waiting.
        if (got > 0 || n == 0)
            return FTDI_OK;
        wait = m_readTimeoutMs;
    }
    // Nothing queued: the driver waits its read time-out, in the process
    // clock's time, then takes what arrived meanwhile.
    plat::clock().sleepMs(wait);
    std::lock_guard<std::mutex> lock(m_mutex);
    while (got < n && !m_rx.empty()) {
        buf[got++] = m_rx.front();
        m_rx.pop_front();
    }
    return FTDI_OK;
}

int FakeFtdiApi::write(FtdiHandle h, const uint8_t* buf, uint32_t n, uint32_t& written) {
    std::function<void(const std::string&)> hook;
    std::string bytes(reinterpret_cast<const char*>(buf), n);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // written is zeroed before the checks, so every failure reports nothing written.
        written = 0;
        if (enter(Call::Write) || !validHandle(h) || m_unplugged)
            return FTDI_IO_ERROR;
        m_written += bytes;
        written = n;
        hook = m_writeHook;
    }
    // The hook runs outside the lock, so it may call feedRx or other locked methods without
    // deadlock.
    if (hook)
        hook(bytes);
    return FTDI_OK;
}

bool FakeFtdiApi::getCommState(FtdiHandle h) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (enter(Call::GetCommState))
        return false;
    // A failure injected here returns false, the same answer as an unplugged device.
    return validHandle(h) && !m_unplugged;
}

int FakeFtdiApi::close(FtdiHandle h) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (enter(Call::Close) || !validHandle(h))
        return FTDI_IO_ERROR;
    m_openIndex = -1;
    // Closing drops unread bytes but leaves m_unplugged as it was.
    m_rx.clear();
    return FTDI_OK;
}

} // namespace plat
