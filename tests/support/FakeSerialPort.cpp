/*
 * An in-memory serial line. FakeSerialLine holds one State: a queue of bytes to receive, a log of
 * written bytes, the names of opened ports, the injected faults and a write hook, all guarded by
 * one mutex. Every port from makePort shares that State, so what a test feeds or injects reaches
 * every port, and each port's writes land in the one log. Port operations check their fault first
 * and raise plat::EComError while it is injected. An empty read sleeps on plat::clock() rather
 * than blocking.
 */
#include "FakeSerialPort.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <optional>

#include "Platform/Clock.h"
#include "Platform/Exceptions.h"
#include "Platform/Hardware/SerialPort.h"

namespace kvtest {

// Ports hold this State by shared_ptr, so it stays alive for as long as any port exists, even
// after the FakeSerialLine itself is gone.
struct FakeSerialLine::State {
    mutable std::mutex mutex;
    std::deque<uint8_t> received;
    std::string written;
    std::vector<std::string> opened;
    std::map<Fault, std::string> faults;
    std::function<void(const std::string&)> writeHook;

    /// Raises the fault's error when it is injected.
    void check(Fault fault) const {
        // The message is copied under the lock and thrown after the lock is released, so the mutex
        // is never held while the exception propagates.
        std::optional<std::string> message;
        {
            std::lock_guard<std::mutex> lock(mutex);
            const auto it = faults.find(fault);
            if (it != faults.end())
                message = it->second;
        }
        if (message)
            throw plat::EComError(*message);
    }
    bool injected(Fault fault) const {
        std::lock_guard<std::mutex> lock(mutex);
        return faults.count(fault) != 0;
    }
};

namespace {

class FakeSerialPort : public plat::ISerialPort {
public:
    explicit FakeSerialPort(std::shared_ptr<FakeSerialLine::State> state) : m_state(std::move(state)) {}

    void setDeviceName(const std::string& name) override { m_name = name; }
    std::string deviceName() const override { return m_name; }
    void setBaudRate(uint32_t) override {}
    void setTimeouts(uint32_t readMs, uint32_t) override { m_readTimeoutMs = readMs; }

    void open() override {
        // The fault is checked before anything changes, so a refused open leaves the port closed
        // and adds no name to the opened list.
        m_state->check(FakeSerialLine::Fault::Open);
        m_open = true;
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->opened.push_back(m_name);
    }
    void close() override { m_open = false; }
    bool isOpen() const override { return m_open; }

    uint32_t inputCount() override {
        m_state->check(FakeSerialLine::Fault::Count);
        std::lock_guard<std::mutex> lock(m_state->mutex);
        return static_cast<uint32_t>(m_state->received.size());
    }
    void purgeInput() override {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->received.clear();
    }
    bool readByte(uint8_t& b) override { return readByteWithin(b, m_readTimeoutMs); }
    bool readByteWithin(uint8_t& b, uint32_t waitMs) override {
        m_state->check(FakeSerialLine::Fault::Gone);
        {
            std::lock_guard<std::mutex> lock(m_state->mutex);
            if (!m_state->received.empty()) {
                b = m_state->received.front();
                m_state->received.pop_front();
                return true;
            }
        }
        // Sleeps for the shorter of the two waits. For example, waitMs 1000 with the default 250
        // ms timeout sleeps 250 ms and then returns false without reading again.
        plat::clock().sleepMs(std::min(waitMs, m_readTimeoutMs));
        return false;
    }
    void write(const uint8_t* data, size_t count) override {
        m_state->check(FakeSerialLine::Fault::Write);
        const std::string bytes(reinterpret_cast<const char*>(data), count);
        // The hook is copied under the lock and called after the lock is released. This lets the
        // hook call feedReceived, which takes the same mutex, without deadlocking.
        std::function<void(const std::string&)> hook;
        {
            std::lock_guard<std::mutex> lock(m_state->mutex);
            m_state->written += bytes;
            hook = m_state->writeHook;
        }
        if (hook)
            hook(bytes);
    }
    // While Gone is injected the device reads as absent even though the port is open; this call
    // reports it without throwing.
    bool isDevicePresent() override { return m_open && !m_state->injected(FakeSerialLine::Fault::Gone); }

private:
    std::shared_ptr<FakeSerialLine::State> m_state;
    std::string m_name;
    std::atomic<bool> m_open{false};
    // Stays at 250 ms until setTimeouts is called, and also caps the sleep in readByteWithin.
    uint32_t m_readTimeoutMs = 250;
};

} // namespace

FakeSerialLine::FakeSerialLine() : m_state(std::make_shared<State>()) {}

FakeSerialLine::~FakeSerialLine() = default;

std::unique_ptr<plat::ISerialPort> FakeSerialLine::makePort() {
    return std::make_unique<FakeSerialPort>(m_state);
}

void FakeSerialLine::feedReceived(std::string_view bytes) {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    // Bytes are appended behind those still waiting, and reads take them from the front in order.
    for (char c : bytes)
        m_state->received.push_back(static_cast<uint8_t>(c));
}

size_t FakeSerialLine::receivedLeft() const {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->received.size();
}

void FakeSerialLine::discardReceived() {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->received.clear();
}

std::string FakeSerialLine::writtenData() const {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->written;
}

void FakeSerialLine::setWriteHook(std::function<void(const std::string&)> hook) {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->writeHook = std::move(hook);
}

std::vector<std::string> FakeSerialLine::openedNames() const {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->opened;
}

// Open refusal is handled as the Open fault, so a refusal set here and one set through injectError
// are the same state.
void FakeSerialLine::setOpenResult(bool ok, const std::string& message) {
    if (ok)
        clearError(Fault::Open);
    else
        injectError(Fault::Open, message);
}

void FakeSerialLine::injectError(Fault fault, const std::string& message) {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    // Injecting the same fault again replaces its message.
    m_state->faults[fault] = message;
}

void FakeSerialLine::clearError(Fault fault) {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->faults.erase(fault);
}

} // namespace kvtest
