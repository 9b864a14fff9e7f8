#pragma once
// A serial port read by one thread of its own. The reader thread moves every
// byte the device sends into a queue; callers on other threads take whole
// replies from that queue, waiting on plat::clock() for at most the read
// time-out (woken as bytes arrive). The reader thread is the only one that
// reads the port, so no
// second thread races it for the bytes, and a received-bytes callback (the
// place to purge a device that talks faster than it is read) runs on it.
//
// Thread use: configure and open/close from the owner's thread (the owner
// serialises those); write, purge and the reads may come from another thread
// at the same time as close(), which wakes a waiting read.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "Platform/Exceptions.h"
#include "Platform/Hardware/SerialPort.h"

namespace plat {

/// A read that did not complete within the read time-out.
PLAT_DECLARE_EXCEPTION(ESerialTimeout, EComError)

class SerialReader {
public:
    /// Bytes kept at most: a device that talks while nobody reads loses its
    /// oldest bytes instead of growing the queue without end.
    static constexpr size_t MAX_QUEUED = 65536;
    /// Most bytes the reader thread queues at a time.
    static constexpr size_t CHUNK_BYTES = 256;
    /// Longest single wait of the reader thread, so close() ends it soon.
    static constexpr uint32_t READER_SLICE_MS = 50;

    /// port: the port to read; none = the termios port.
    explicit SerialReader(std::unique_ptr<ISerialPort> port = {});
    ~SerialReader();
    SerialReader(const SerialReader&) = delete;
    SerialReader& operator=(const SerialReader&) = delete;

    /// Port name ("COM3", a device path); used by the next open().
    void setDeviceName(const std::string& name);
    std::string deviceName() const;
    void setBaudRate(uint32_t baud);
    /// Total time-out of one readUntil() and of one write(), in ms.
    void setTimeouts(uint32_t readMs, uint32_t writeMs);
    uint32_t readTimeoutMs() const { return m_readTimeoutMs.load(); }
    /// Called on the reader thread after bytes were queued, with the number
    /// of bytes now waiting. It may call purgeInput(). Exceptions are dropped.
    void setOnReceived(std::function<void(size_t waiting)> onReceived);

    /// Opens the port and starts the reader thread; raises EComError.
    void open();
    /// Stops the reader thread and closes the port; a read waiting for a
    /// reply ends with "Serial port closed". Nothing when closed.
    void close();
    bool isOpen() const;
    /// How many times the port was opened: tells a session that failed from
    /// the one a reconnect opened since.
    uint64_t openCount() const { return m_openCount.load(); }
    /// Why the reader thread stopped on its own (the device failed or went
    /// away); empty while the port works.
    std::string failure() const;

    /// Bytes waiting in the queue.
    size_t inputCount() const;
    /// Discards the bytes waiting.
    void purgeInput();
    /// Takes every byte waiting (empty when none).
    std::string readAvailable();
    /// Writes all bytes within the write time-out; raises EComError.
    void write(std::string_view bytes);
    /// The bytes up to and including the first terminator. Raises
    /// ESerialTimeout when it has not arrived within the read time-out (the
    /// bytes so far stay queued), EComError when the device failed or the
    /// port was closed meanwhile. Bytes queued before a failure are still
    /// delivered.
    std::string readUntil(char terminator);

private:
    void run();

    std::unique_ptr<ISerialPort> m_port;
    std::atomic<uint32_t> m_readTimeoutMs{250};
    std::atomic<uint64_t> m_openCount{0};

    mutable std::mutex m_ioMutex; ///< the port's configuration, open state and writes
    std::thread m_thread;
    std::atomic<bool> m_stop{false};

    mutable std::mutex m_mutex;        ///< guards the fields below
    std::condition_variable m_changed; ///< bytes queued, a failure, the close
    std::string m_queue;
    bool m_open = false;
    std::string m_failure;
    std::function<void(size_t)> m_onReceived;
};

} // namespace plat
