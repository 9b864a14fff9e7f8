/*
 * An in-memory communicator for tests. Scripted incoming bytes each carry an arrival time on
 * plat::clock(), and the reads hand out only bytes whose time has come. The receive queue is kept
 * ordered by arrival time: feedAt sorts, and feedSpaced only appends later times. Outgoing bytes
 * pass the base class's checks and formatting, build up until takeSent() collects them, and go to
 * an optional hook, which can script replies. One mutex guards the queue, the sent text and the
 * hook.
 */
#include "tools/sim/MemoryLink.h"

#include <algorithm>

#include "DeviceLibrary/Connections/ConnExceptions.h"
#include "DeviceLibrary/Connections/ConnectionState.h"
#include "DeviceLibrary/Logging/LogFile.h"
#include "Platform/Clock.h"

namespace kvsim {

MemoryLink::MemoryLink(TLogFile* log, TConnectionState* state) : ICommunicator(log, state, "Memory") {}

void MemoryLink::feed(const std::string& bytes) {
    feedAt(plat::clock().nowMs(), bytes);
}

// Each byte becomes its own queue entry with the same arrival time.
void MemoryLink::feedAt(int64_t atMs, const std::string& bytes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (char c : bytes)
        m_rx.push_back({atMs, static_cast<uint8_t>(c)});
    // Keep arrival order even when scripts are given out of order.
    std::stable_sort(m_rx.begin(), m_rx.end(),
                     [](const Timed& a, const Timed& b) { return a.atMs < b.atMs; });
}

void MemoryLink::feedSpaced(const std::string& bytes, uint32_t gapMs) {
    int64_t at = plat::clock().nowMs();
    std::lock_guard<std::mutex> lock(m_mutex);
    // Spacing starts after whichever is later, now or the last queued byte. The queue therefore
    // stays sorted without a re-sort. Example: now 1000, gap 5, "xyz" arrive at 1005, 1010 and
    // 1015.
    if (!m_rx.empty())
        at = std::max(at, m_rx.back().atMs);
    for (char c : bytes) {
        at += gapMs;
        m_rx.push_back({at, static_cast<uint8_t>(c)});
    }
}

std::string MemoryLink::takeSent() {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::string s;
    // Swapping hands back everything sent so far and leaves the buffer empty for the next call.
    s.swap(m_sent);
    return s;
}

void MemoryLink::setSendHook(std::function<void(const std::string&)> hook) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_hook = std::move(hook);
}

size_t MemoryLink::pending() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_rx.size();
}

// Only the read timeout is kept; bRxOneByte uses it as its longest sleep.
bool MemoryLink::bSetTimeouts(uint32_t readMs, uint32_t) {
    m_readTimeoutMs = readMs;
    return true;
}

bool MemoryLink::bOpen() {
    m_open = true;
    return true;
}

bool MemoryLink::bClose() {
    // The disconnected state is reported only on the open-to-closed transition, so repeated closes
    // report nothing more.
    if (m_open) {
        m_open = false;
        m_pState->vSetDisconnected();
    }
    return true;
}

uint32_t MemoryLink::iBytesWaiting() {
    if (!m_open)
        return 0;
    // The time is read before locking. Only bytes already due are counted, and later scheduled
    // bytes stay invisible.
    const int64_t now = plat::clock().nowMs();
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<uint32_t>(
        std::count_if(m_rx.begin(), m_rx.end(), [now](const Timed& t) { return t.atMs <= now; }));
}

void MemoryLink::vPurgeRx() {
    const int64_t now = plat::clock().nowMs();
    std::lock_guard<std::mutex> lock(m_mutex);
    // Bytes scheduled for the future survive a purge.
    while (!m_rx.empty() && m_rx.front().atMs <= now)
        m_rx.pop_front();
}

void MemoryLink::send(const uint8_t* bytes, size_t count, const char* method) {
    vCheckTxAllowed();
    std::vector<uint8_t> wire;
    std::string logText;
    vFormatTx(bytes, count, wire, logText);
    // A failing link logs the formatted text and throws before anything is recorded or handed to
    // the hook.
    if (m_sendFails) {
        if (m_pLog)
            m_pLog->vLogError("##FAIL SND##: " + logText, __FILE__, __LINE__);
        throw ETxConn("Unable To Send: " + std::to_string(bytes[0]));
    }
    std::string w(wire.begin(), wire.end());
    std::function<void(const std::string&)> hook;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sent += w;
        // The hook is copied under the lock and called after it is released. A hook may therefore
        // call feed() to script a reply without taking the same lock twice.
        hook = m_hook;
    }
    m_pState->vMarkActivity();
    vLogSent(logText, method);
    if (hook)
        hook(w);
}

void MemoryLink::vTxChar(uint8_t b) {
    send(&b, 1, "vTxChar");
}

void MemoryLink::vTxChars(const uint8_t* bytes, uint16_t count) {
    send(bytes, count, "vTxChars");
}

uint32_t MemoryLink::iRxInput(uint8_t* buffer, uint32_t max) {
    if (!m_open)
        return 0;
    const int64_t now = plat::clock().nowMs();
    uint32_t got = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // At most max - 2 bytes are returned, and a terminating zero follows them. A max of 1 or 2
        // returns nothing and writes only the terminator.
        while (max >= 2 && got < max - 2 && !m_rx.empty() && m_rx.front().atMs <= now) {
            buffer[got++] = m_rx.front().byte;
            m_rx.pop_front();
        }
    }
    if (max > 0)
        buffer[got] = 0;
    std::string text;
    for (uint32_t i = 0; i < got; ++i)
        vLogByte(text, buffer[i], !bIsTerminalMode());
    vLogReceived(text, "iRxInput");
    return got;
}

bool MemoryLink::bRxOneByte(uint8_t& b) {
    // When no byte is due, the method sleeps up to the read timeout, or until the next scheduled
    // byte if that comes sooner, and returns false. Example: timeout 500 and a byte due in 20 ms
    // sleep 20 ms, and the next call returns that byte.
    int64_t wait = m_readTimeoutMs;
    {
        const int64_t now = plat::clock().nowMs();
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_rx.empty() && m_rx.front().atMs <= now) {
            b = m_rx.front().byte;
            m_rx.pop_front();
            return true;
        }
        if (!m_rx.empty())
            wait = std::min<int64_t>(wait, m_rx.front().atMs - now);
    }
    // The sleep lasts at least 1 ms, so a zero timeout or an overdue schedule never spins.
    plat::clock().sleepMs(static_cast<uint32_t>(std::max<int64_t>(wait, 1)));
    return false;
}

} // namespace kvsim
