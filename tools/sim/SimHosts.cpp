#include "tools/sim/SimHosts.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "Platform/Clock.h"
#include "Platform/Testing/FakeFtdiApi.h"
#include "tools/sim/MemoryLink.h"
#include "tools/sim/SimDevice.h"

namespace kvsim {

namespace {
int64_t steadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
} // namespace

void attach(SimDevice& tool, MemoryLink& link) {
    link.setSendHook([&tool](const std::string& bytes) { tool.receive(bytes); });
    tool.setOutput([&link](const std::string& bytes, uint32_t delayMs) {
        link.feedAt(plat::clock().nowMs() + delayMs, bytes);
    });
}

void attach(SimDevice& tool, plat::FakeFtdiApi& api) {
    api.setWriteHook([&tool](const std::string& bytes) { tool.receive(bytes); });
    tool.setOutput([&api](const std::string& bytes, uint32_t) { api.feedRx(bytes); });
}

PtyHost::PtyHost(SimDevice& tool) : m_tool(tool) {}

PtyHost::~PtyHost() {
    stop();
}

bool PtyHost::start() {
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0) {
        m_error = std::string("posix_openpt: ") + std::strerror(errno);
        return false;
    }
    char name[128] = {};
    if (ptsname_r(m_master, name, sizeof name) != 0) {
        m_error = std::string("ptsname: ") + std::strerror(errno);
        return false;
    }
    m_slavePath = name;
    // Writes must never block the serving thread (see run()).
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    // Raw mode on the slave before anyone opens it: no echo, no CR/LF
    // mapping, no flow control, so the bytes pass as they are.
    m_slaveKeep = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_slaveKeep >= 0) {
        termios tio{};
        if (tcgetattr(m_slaveKeep, &tio) == 0) {
            cfmakeraw(&tio);
            tcsetattr(m_slaveKeep, TCSANOW, &tio);
        }
    }
    m_tool.setOutput([this](const std::string& bytes, uint32_t delayMs) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_out.push_back({steadyMs() + delayMs, bytes});
    });
    m_stop = false;
    m_thread = std::thread([this] { run(); });
    return true;
}

void PtyHost::stop() {
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    m_tool.setOutput({});
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_slaveKeep >= 0)
        ::close(m_slaveKeep);
    if (m_master >= 0)
        ::close(m_master);
    m_slaveKeep = m_master = -1;
    m_out.clear();
    m_passing = false;
}

bool PtyHost::idle() {
    // Under the mutex the serving thread moves no byte between the master
    // and the device (it marks the move first), so the two queues and the
    // mark are seen at one moment.
    const auto unread = [](int fd) {
        int n = 0;
        return fd >= 0 && ::ioctl(fd, FIONREAD, &n) == 0 && n > 0;
    };
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_master < 0)
        return true;
    const bool replyDue = !m_out.empty() && m_out.front().dueMs <= steadyMs();
    return !m_passing && !replyDue && !unread(m_master) && !unread(m_slaveKeep);
}

void PtyHost::run() {
    while (!m_stop) {
        pollfd p{m_master, POLLIN, 0};
        if (::poll(&p, 1, 5) > 0 && (p.revents & POLLIN)) {
            setPassing(true);
            char buf[256];
            const ssize_t n = ::read(m_master, buf, sizeof buf);
            if (n > 0) {
                m_taken += static_cast<uint64_t>(n);
                m_tool.receive(std::string(buf, static_cast<size_t>(n)));
            }
            setPassing(false);
        }
        for (;;) {
            std::string bytes;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_out.empty() || m_out.front().dueMs > steadyMs())
                    break;
                bytes = std::move(m_out.front().bytes);
                m_out.pop_front();
                m_passing = true;
            }
            // The master is non-blocking: when nobody reads the slave and
            // its buffer is full, wait in short slices so stop() can end us.
            size_t done = 0;
            while (done < bytes.size() && !m_stop) {
                const ssize_t w = ::write(m_master, bytes.data() + done, bytes.size() - done);
                if (w > 0) {
                    done += static_cast<size_t>(w);
                    m_given += static_cast<uint64_t>(w);
                } else if (w < 0 && errno == EAGAIN) {
                    pollfd out{m_master, POLLOUT, 0};
                    ::poll(&out, 1, 5);
                } else if (w < 0 && errno == EINTR) {
                    continue;
                } else {
                    break;
                }
            }
            setPassing(false);
        }
    }
}

void PtyHost::setPassing(bool passing) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_passing = passing;
}

} // namespace kvsim
