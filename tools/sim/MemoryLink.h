#pragma once
// An in-memory tool link for tests: an ICommunicator whose received bytes are
// scripted (available now, or from a given time of plat::clock()) and whose
// sent bytes are recorded. A byte read waits on plat::clock() until the next
// scripted byte is due (at most the driver's 250 ms read time-out), so with a
// ManualClock every time-out runs in virtual time. A send hook lets the
// simulated tool answer what is sent.

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "DeviceLibrary/Connections/Communicator.h"

namespace kvsim {

class MemoryLink : public ICommunicator {
public:
    MemoryLink(TLogFile* log, TConnectionState* state);
    ~MemoryLink() override = default;

    /// Bytes available from now on.
    void feed(const std::string& bytes);
    /// Bytes available once the clock reads atMs (absolute nowMs()).
    void feedAt(int64_t atMs, const std::string& bytes);
    /// Bytes arriving one every gapMs, the first gapMs from now.
    void feedSpaced(const std::string& bytes, uint32_t gapMs);
    /// Bytes sent so far (on the wire, complements included); cleared.
    std::string takeSent();
    /// Called with the wire bytes of every successful send.
    void setSendHook(std::function<void(const std::string&)> hook);
    /// Makes every send fail (as a driver write failure).
    void setSendFails(bool fails) { m_sendFails = fails; }
    /// Scripted bytes not yet read.
    size_t pending();

    bool bSetTimeouts(uint32_t readMs, uint32_t) override;
    bool bOpen() override;
    bool bClose() override;
    bool bIsOpen() override { return m_open; }
    uint32_t iBytesWaiting() override;
    bool bIsDevicePresent() override { return m_open; }
    void vPurgeRx() override;
    std::string sGetPortName() override { return m_open ? "COM99" : ""; }

    void vTxChar(uint8_t b) override;
    void vTxChars(const uint8_t* bytes, uint16_t count) override;
    uint32_t iRxInput(uint8_t* buffer, uint32_t max) override;
    bool bIsSerial() override { return false; }
    bool bIsD2XX() override { return false; }

protected:
    bool bRxOneByte(uint8_t& b) override;
    std::string sGetLabelClass() const override { return "TMemoryLink"; }

private:
    struct Timed {
        int64_t atMs;
        uint8_t byte;
    };
    void send(const uint8_t* bytes, size_t count, const char* method);

    std::mutex m_mutex;
    std::deque<Timed> m_rx;
    std::string m_sent;
    std::function<void(const std::string&)> m_hook;
    bool m_open = false;
    bool m_sendFails = false;
    uint32_t m_readTimeoutMs = 250;
};

} // namespace kvsim
