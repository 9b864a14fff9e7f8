/*
 * Drives a Linux tty through termios and raw descriptor calls, turning each failure into EComError
 * via fail(), which adds the path and the error text. open() resolves the name through PortNames,
 * opens non-blocking, marks the tty exclusive and applies raw 8N1 settings. applyLineSettings runs
 * again whenever the baud rate changes on an open port. Because the descriptor never blocks, reads
 * and writes wait with poll() for up to the configured time-outs. An m_fd of -1 means closed, and
 * close() and a failed open reset it together with m_path.
 */
#include "Platform/Hardware/SerialPort.h"

#include "Platform/Exceptions.h"
#include "Platform/Hardware/PortNames.h"
#include "Platform/Paths.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace plat {

namespace {

// Rates outside this list fall back to 9600 without an error, so asking for 14400 opens the port
// at B9600.
speed_t speedFor(uint32_t baud) {
    switch (baud) {
    case 1200:
        return B1200;
    case 2400:
        return B2400;
    case 4800:
        return B4800;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    case 115200:
        return B115200;
    default:
        return B9600;
    }
}

// A steady clock keeps write deadlines unaffected by changes to the wall clock.
int64_t steadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

/// Ends our exclusive hold, then closes. The tty keeps its exclusive mark
/// while anyone else still holds it open, and every later open (ours too)
/// would be refused as busy for a user without administrator rights.
int releaseAndClose(int fd) {
    ::ioctl(fd, TIOCNXCL);
    // The close result is returned so close() can check it; the TIOCNXCL result is ignored.
    return ::close(fd);
}

} // namespace

SerialPort::~SerialPort() {
    if (m_fd >= 0)
        releaseAndClose(m_fd);
}

void SerialPort::fail(const std::string& what, int err) {
    throw EComError(what + (m_path.empty() ? std::string() : " (" + m_path + ")") + ": " + errorText(err));
}

void SerialPort::setBaudRate(uint32_t baud) {
    m_baud = baud;
    // On a closed port the rate is only stored, and open() applies it later.
    if (m_fd >= 0)
        applyLineSettings();
}

void SerialPort::setTimeouts(uint32_t readMs, uint32_t writeMs) {
    m_readTimeoutMs = readMs;
    m_writeTimeoutMs = writeMs;
}

void SerialPort::open() {
    if (m_fd >= 0)
        return;
    if (m_name.empty())
        throw EComError("No serial device name given");
    m_path = PortNames::instance().toPath(m_name);
    // O_NONBLOCK keeps open from waiting on modem lines and makes read and write return EAGAIN
    // instead of blocking. O_NOCTTY keeps the device from becoming the process's controlling
    // terminal.
    int fd = ::open(m_path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        fail("Unable to open serial port", errno);
    // Windows COM ports are exclusive; Linux ttys are not unless asked.
    ::ioctl(fd, TIOCEXCL);
    // m_fd must be set first because applyLineSettings works on it.
    m_fd = fd;
    try {
        applyLineSettings();
    } catch (...) {
        // Releasing and resetting here leaves the object closed after a failed configure, so a
        // later open() can try again.
        releaseAndClose(m_fd);
        m_fd = -1;
        m_path.clear();
        throw;
    }
}

void SerialPort::applyLineSettings() {
    termios tio{};
    if (::tcgetattr(m_fd, &tio) != 0)
        fail("Unable to read serial line settings", errno);
    ::cfmakeraw(&tio);
    tio.c_cflag &= ~(PARENB | CSTOPB | CSIZE | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    // With VMIN and VTIME at zero, read returns at once with whatever is queued, leaving all
    // waiting to poll.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    ::cfsetispeed(&tio, speedFor(m_baud));
    ::cfsetospeed(&tio, speedFor(m_baud));
    if (::tcsetattr(m_fd, TCSANOW, &tio) != 0)
        fail("Unable to set serial line settings", errno);
    // DTR and RTS off. A pseudo-terminal refuses modem-line calls: tolerated.
    int lines = TIOCM_DTR | TIOCM_RTS;
    (void)::ioctl(m_fd, TIOCMBIC, &lines);
}

void SerialPort::close() {
    if (m_fd < 0)
        return;
    int fd = m_fd;
    // The state is reset before closing, so even a failing close leaves the object closed and the
    // destructor will not close the descriptor a second time.
    m_fd = -1;
    m_path.clear();
    // An EINTR from close is not reported.
    if (releaseAndClose(fd) != 0 && errno != EINTR)
        fail("Unable to close serial port", errno);
}

uint32_t SerialPort::inputCount() {
    if (m_fd < 0)
        throw EComError("Serial port not open");
    int n = 0;
    if (::ioctl(m_fd, FIONREAD, &n) != 0)
        fail("Unable to count input", errno);
    // A negative count is reported as 0.
    return n < 0 ? 0u : static_cast<uint32_t>(n);
}

void SerialPort::purgeInput() {
    if (m_fd < 0)
        return;
    if (::tcflush(m_fd, TCIFLUSH) != 0)
        fail("Unable to purge input", errno);
}

bool SerialPort::readByte(uint8_t& b) {
    return readByteWithin(b, m_readTimeoutMs);
}

bool SerialPort::readByteWithin(uint8_t& b, uint32_t waitMs) {
    if (m_fd < 0)
        throw EComError("Serial port not open");
    // The wait is the smaller of the two values: 1000 with a 250 ms read time-out waits 250 ms,
    // while 0 only checks without waiting.
    const uint32_t wait = waitMs < m_readTimeoutMs ? waitMs : m_readTimeoutMs;
    pollfd p{m_fd, POLLIN, 0};
    int r = ::poll(&p, 1, static_cast<int>(wait));
    if (r < 0) {
        // A poll interrupted by a signal counts as no byte, not as a failure.
        if (errno == EINTR)
            return false;
        fail("Serial read failed", errno);
    }
    if (r == 0)
        return false;
    if (p.revents & POLLIN) {
        ssize_t got = ::read(m_fd, &b, 1);
        if (got == 1)
            return true;
        if (got < 0 && (errno == EAGAIN || errno == EINTR))
            return false;
        // A readable descriptor that gives zero bytes means the other end closed, for example the
        // master side of a pseudo-terminal.
        if (got == 0)
            throw EComError("Serial device closed (" + m_path + ")");
        fail("Serial read failed", errno);
    }
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL))
        throw EComError("Serial device gone (" + m_path + ")");
    return false;
}

void SerialPort::write(const uint8_t* data, size_t count) {
    if (m_fd < 0)
        throw EComError("Serial port not open");
    size_t done = 0;
    // The deadline covers the whole call, not each chunk. With 250 ms, a 1000-byte write that
    // stalls after 600 bytes throws after 250 ms in total, reporting "600 of 1000".
    const int64_t deadline = steadyMs() + m_writeTimeoutMs;
    while (done < count) {
        ssize_t w = ::write(m_fd, data + done, count - done);
        if (w > 0) {
            done += static_cast<size_t>(w);
            continue;
        }
        if (w < 0 && errno != EAGAIN && errno != EINTR)
            fail("Serial write failed", errno);
        const int64_t left = deadline - steadyMs();
        if (left <= 0)
            throw EComError("Serial write timed out after " + std::to_string(done) + " of " +
                            std::to_string(count) + " bytes (" + m_path + ")");
        pollfd p{m_fd, POLLOUT, 0};
        // Apart from a hang-up, the poll result is ignored; the loop simply tries write again and
        // checks the deadline each round.
        int r = ::poll(&p, 1, static_cast<int>(left));
        if (r > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)))
            throw EComError("Serial device gone (" + m_path + ")");
    }
}

bool SerialPort::isDevicePresent() {
    if (m_fd < 0)
        return false;
    struct stat st {};
    // A vanished device node, such as an unplugged USB adapter, counts as gone even though the
    // descriptor is still open.
    if (::stat(m_path.c_str(), &st) != 0)
        return false;
    // With no events requested and a zero time-out, poll still reports hang-up, error and invalid
    // descriptor without waiting.
    pollfd p{m_fd, 0, 0};
    if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)))
        return false;
    return true;
}

} // namespace plat
