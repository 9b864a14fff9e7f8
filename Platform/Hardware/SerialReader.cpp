#include "Platform/Hardware/SerialReader.h"

#include "Platform/Clock.h"
#include "Platform/Hardware/SerialPort.h"

namespace plat {

SerialReader::SerialReader(std::unique_ptr<ISerialPort> port)
    : m_port(port ? std::move(port) : std::make_unique<SerialPort>()) {}

SerialReader::~SerialReader() {
    try {
        close();
    } catch (const std::exception&) {
        // A driver that refuses to close cannot be helped here.
    }
}

void SerialReader::setDeviceName(const std::string& name) {
    std::lock_guard<std::mutex> lock(m_ioMutex);
    m_port->setDeviceName(name);
}

std::string SerialReader::deviceName() const {
    std::lock_guard<std::mutex> lock(m_ioMutex);
    return m_port->deviceName();
}

void SerialReader::setBaudRate(uint32_t baud) {
    std::lock_guard<std::mutex> lock(m_ioMutex);
    m_port->setBaudRate(baud);
}

void SerialReader::setTimeouts(uint32_t readMs, uint32_t writeMs) {
    std::lock_guard<std::mutex> lock(m_ioMutex);
    m_readTimeoutMs = readMs;
    // The port's own read time-out only bounds the reader thread's slices.
    m_port->setTimeouts(readMs > READER_SLICE_MS ? readMs : READER_SLICE_MS, writeMs);
}

void SerialReader::setOnReceived(std::function<void(size_t)> onReceived) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_onReceived = std::move(onReceived);
}

void SerialReader::open() {
    std::lock_guard<std::mutex> io(m_ioMutex);
    if (m_port->isOpen())
        return;
    m_port->open();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.clear();
        m_failure.clear();
        m_open = true;
    }
    ++m_openCount;
    if (m_thread.joinable())
        m_thread.join();
    m_stop = false;
    m_thread = std::thread([this] { run(); });
}

void SerialReader::close() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = false;
    }
    m_changed.notify_all();
    // Join before closing: the reader thread waits on the descriptor, and a
    // descriptor must not be closed under a thread that waits on it.
    m_stop = true;
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
    std::lock_guard<std::mutex> io(m_ioMutex);
    m_port->close();
}

bool SerialReader::isOpen() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_open;
}

std::string SerialReader::failure() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_failure;
}

size_t SerialReader::inputCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_queue.size();
}

void SerialReader::purgeInput() {
    // The queue is what is waiting: the reader thread drains the driver as
    // bytes come, so the driver holds next to nothing of its own.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.clear();
}

std::string SerialReader::readAvailable() {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::string out;
    out.swap(m_queue);
    return out;
}

void SerialReader::write(std::string_view bytes) {
    std::lock_guard<std::mutex> io(m_ioMutex);
    if (!m_port->isOpen())
        throw EComError("Serial port not open");
    m_port->write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

std::string SerialReader::readUntil(char terminator) {
    const uint32_t timeoutMs = m_readTimeoutMs.load();
    const int64_t deadline = clock().nowMs() + timeoutMs;
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        const size_t end = m_queue.find(terminator);
        if (end != std::string::npos) {
            std::string reply = m_queue.substr(0, end + 1);
            m_queue.erase(0, end + 1);
            return reply;
        }
        if (!m_failure.empty())
            throw EComError(m_failure);
        if (!m_open)
            throw EComError("Serial port closed");
        const int64_t left = deadline - clock().nowMs();
        if (left <= 0)
            throw ESerialTimeout("Timeout: no complete reply within " + std::to_string(timeoutMs) + " ms");
        // Looks again at every change (bytes may come in pieces).
        const size_t seen = m_queue.size();
        waitFor(m_changed, lock, static_cast<uint32_t>(left),
                [&] { return m_queue.size() != seen || !m_failure.empty() || !m_open; });
    }
}

void SerialReader::run() {
    std::string chunk;
    while (!m_stop) {
        chunk.clear();
        try {
            uint8_t b = 0;
            if (!m_port->readByteWithin(b, READER_SLICE_MS))
                continue;
            chunk += static_cast<char>(b);
            // Take what else is waiting, a slice at a time: few queue
            // updates and callbacks for a burst, yet the callback sees the
            // queue grow in small steps (a purge drops no byte that came
            // long after the pile-up).
            while (chunk.size() < CHUNK_BYTES && m_port->readByteWithin(b, 0))
                chunk += static_cast<char>(b);
        } catch (const std::exception& e) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_queue += chunk;
                m_failure = e.what();
            }
            m_changed.notify_all();
            return;
        }
        size_t waiting = 0;
        std::function<void(size_t)> onReceived;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_queue += chunk;
            if (m_queue.size() > MAX_QUEUED)
                m_queue.erase(0, m_queue.size() - MAX_QUEUED);
            waiting = m_queue.size();
            onReceived = m_onReceived;
        }
        m_changed.notify_all();
        if (onReceived) {
            try {
                onReceived(waiting);
            } catch (...) {
            }
        }
    }
}

} // namespace plat
