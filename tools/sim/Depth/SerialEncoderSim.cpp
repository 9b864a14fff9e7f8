/*
 * Simulates three serial depth encoders on a pseudo-terminal. start() opens the master side, sets
 * the slave raw and runs run() on a thread. For the AMD and WDT models, run() answers each
 * received 'D' with a reply built from the CableModel. For the 603 it streams a line every period
 * instead. Replies go into a due-time queue guarded by m_mutex, which run() drains in order
 * through writeAll. stop() joins the thread before closing the descriptors, while vanish() makes
 * the thread close them itself and return.
 */
#include "tools/sim/Depth/SerialEncoderSim.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "Platform/Clock.h"
#include "Platform/Text.h"

namespace kvsim {

namespace {

// The units' own conversion factors, as their readers undo them.
constexpr double SERIAL_FEET_PER_METRE = 3.281;
// The rounded factors serve the AMD and WDT replies; the precise pair below serves only the 603
// line.
constexpr double SERIAL_POUNDS_PER_KILOGRAM = 2.205;
constexpr double FEET_PER_METRE = 3.2808398950132;
constexpr double POUNDS_PER_KILOGRAM = 2.2046226218488;
// 603 lines shorter than this are padded with spaces to this width before the carriage return.
constexpr size_t LINE_WIDTH_603 = 60;

// One decimal when asked for 1, two decimals for any other count.
std::string fixed(double v, int decimals) {
    return plat::formatFloat(decimals == 1 ? "0.0" : "0.00", v, '.');
}

} // namespace

SerialEncoderSim::SerialEncoderSim(SerialEncoderModel model) : m_model(model) {}

SerialEncoderSim::~SerialEncoderSim() {
    stop();
}

// Names match without regard to case; an unknown name returns false and leaves model as it was.
bool SerialEncoderSim::modelFromName(const std::string& name, SerialEncoderModel& model) {
    const std::string n = plat::lowerAscii(name);
    if (n == "amd2a040" || n == "amd")
        model = SerialEncoderModel::Amd2a040;
    else if (n == "603" || n == "benchmark603")
        model = SerialEncoderModel::Benchmark603;
    else if (n == "wdt")
        model = SerialEncoderModel::Wdt;
    else
        return false;
    return true;
}

std::string SerialEncoderSim::amd2a040Reply(const CableState& s, SerialEncoderUnits units, bool statusPiece) {
    // Unit letter: metric with kilograms M, metric with pounds F, imperial with pounds E, imperial
    // with kilograms G.
    const char unit = units.metric ? (units.pounds ? 'F' : 'M') : (units.pounds ? 'E' : 'G');
    // Example: 10 m/min gives D, -10 gives U, exactly 0 gives S. The speed printed below is its
    // magnitude, so the direction is carried only by this letter.
    const char direction = s.speedMPerMin > 0 ? 'D' : s.speedMPerMin < 0 ? 'U' : 'S';
    const double lengthFactor = units.metric ? 1.0 : SERIAL_FEET_PER_METRE;
    const double depth = s.depthM * lengthFactor;
    const double tension = s.tensionKg * (units.pounds ? SERIAL_POUNDS_PER_KILOGRAM : 1.0);
    // The depth comes in two pieces: its sign ("0" or "-") and its size.
    std::string reply;
    reply += unit;
    reply += ' ';
    reply += direction;
    if (statusPiece)
        reply += " s";
    // Example: 123.456 m metric, 10 m/min down, 500 kg gives "M D 0 123.46 10.00 500.0" and a
    // newline.
    reply += depth < 0 ? " - " : " 0 ";
    reply += fixed(std::fabs(depth), 2) + " " + fixed(std::fabs(s.speedMPerMin) * lengthFactor, 2) + " " +
             fixed(tension, 1) + "\n";
    return reply;
}

std::string SerialEncoderSim::benchmark603Line(const CableState& s, SerialEncoderUnits units) {
    // Metric lines say "m", imperial lines must hold no "m" at all: the
    // reader tells the units apart by that letter.
    const double lengthFactor = units.metric ? 1.0 : FEET_PER_METRE;
    const char* lengthUnit = units.metric ? "m" : "f";
    const char* speedUnit = units.metric ? "m/min" : "f/MIN";
    const double tension = s.tensionKg * (units.pounds ? POUNDS_PER_KILOGRAM : 1.0);
    std::string line = "#01 DEPTH " + fixed(s.depthM * lengthFactor, 2) + lengthUnit + " SPEED " +
                       fixed(s.speedMPerMin * lengthFactor, 2) + speedUnit + " TENSION " + fixed(tension, 1) +
                       (units.pounds ? " lb" : " kg");
    // Lines already at or past the width are left as they are.
    if (line.size() < LINE_WIDTH_603)
        line.append(LINE_WIDTH_603 - line.size(), ' ');
    return line + "\r";
}

// Example: 100 m metric pulling out at 5 m/min gives "D:100.00,S:-5.00,U:M " with no line end.
std::string SerialEncoderSim::wdtReply(const CableState& s, SerialEncoderUnits units) {
    const double lengthFactor = units.metric ? 1.0 : SERIAL_FEET_PER_METRE;
    // The speed carries the direction: negative while pulling out.
    return "D:" + fixed(s.depthM * lengthFactor, 2) + ",S:" + fixed(s.speedMPerMin * lengthFactor, 2) +
           ",U:" + (units.metric ? "M" : "F") + " ";
}

bool SerialEncoderSim::start() {
    // Any failure among open, grant and unlock goes to closeTerminal, which closes only
    // descriptors that are not -1.
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) {
        m_error = std::string("posix_openpt: ") + std::strerror(errno);
        closeTerminal();
        return false;
    }
    char name[128] = {};
    // Uses the reentrant ptsname_r, so the name lands in the local buffer.
    if (::ptsname_r(m_master, name, sizeof name) != 0) {
        m_error = std::string("ptsname: ") + std::strerror(errno);
        closeTerminal();
        return false;
    }
    m_slavePath = name;
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    // Raw mode on the slave before the program opens it, so bytes pass as
    // they are (no echo of the polls, no CR/LF mapping).
    m_slaveKeep = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    // If the slave cannot be opened here, raw mode is skipped, but start() still succeeds. The
    // descriptor stays open until closeTerminal.
    if (m_slaveKeep >= 0) {
        termios tio{};
        if (::tcgetattr(m_slaveKeep, &tio) == 0) {
            ::cfmakeraw(&tio);
            ::tcsetattr(m_slaveKeep, TCSANOW, &tio);
        }
    }
    // Both flags are cleared so a simulator stopped or vanished earlier runs again after another
    // start().
    m_stop = false;
    m_vanish = false;
    m_thread = std::thread([this] { run(); });
    return true;
}

// The join comes before closeTerminal so run() and writeAll never use a descriptor that has
// already been closed.
void SerialEncoderSim::stop() {
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    closeTerminal();
}

void SerialEncoderSim::closeTerminal() {
    if (m_slaveKeep >= 0)
        ::close(m_slaveKeep);
    if (m_master >= 0)
        ::close(m_master);
    m_slaveKeep = m_master = -1;
}

void SerialEncoderSim::setUnits(SerialEncoderUnits units) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_units = units;
}

SerialEncoderUnits SerialEncoderSim::units() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_units;
}

// Each call reads m_cable.now(), so every reply advances the depth by the time since the previous
// one.
std::string SerialEncoderSim::currentReply() {
    const CableState state = m_cable.now();
    const SerialEncoderUnits u = units();
    switch (m_model) {
    case SerialEncoderModel::Amd2a040:
        return amd2a040Reply(state, u, m_statusPiece);
    case SerialEncoderModel::Benchmark603:
        return benchmark603Line(state, u);
    case SerialEncoderModel::Wdt:
        return wdtReply(state, u);
    }
    // Reached only for a model value outside the three cases; yields an empty reply.
    return {};
}

// Entries are kept in arrival order; line marks whether a complete write counts toward m_lines.
void SerialEncoderSim::queue(int64_t dueMs, std::string bytes, bool line) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pending.push_back({dueMs, std::move(bytes), line});
}

// Raw bytes are due at once and are not counted as lines.
void SerialEncoderSim::send(const std::string& bytes) {
    queue(plat::clock().nowMs(), bytes, false);
}

// Repeats the current reply until the burst reaches at least the requested size. Example: a
// 25-byte reply and 60 requested bytes give three copies, 75 bytes.
void SerialEncoderSim::sendBurst(size_t bytes) {
    const std::string line = currentReply();
    std::string burst;
    while (burst.size() < bytes)
        burst += line;
    send(burst);
}

// Only sets the flag: run() closes the terminal on its next pass, and writeAll abandons any write
// in progress.
void SerialEncoderSim::vanish() {
    m_vanish = true;
}

// True only when every byte went out. stop() or vanish() end a partial write with false, EINTR
// retries, and any other error returns false at once.
bool SerialEncoderSim::writeAll(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size() && !m_stop && !m_vanish) {
        const ssize_t w = ::write(m_master, bytes.data() + done, bytes.size() - done);
        if (w > 0) {
            done += static_cast<size_t>(w);
            m_bytesWritten += static_cast<uint64_t>(w);
        } else if (w < 0 && errno == EAGAIN) {
            // Nobody reads the slave and its buffer is full: wait in short
            // slices so stop() and vanish() still end us.
            pollfd out{m_master, POLLOUT, 0};
            ::poll(&out, 1, 5);
        } else if (!(w < 0 && errno == EINTR)) {
            return false;
        }
    }
    return done == bytes.size();
}

// The 2 ms poll keeps the loop checking the stop and vanish flags, the stream schedule and the
// queue between bytes from the program.
void SerialEncoderSim::run() {
    int64_t nextLineMs = plat::clock().nowMs();
    while (!m_stop) {
        if (m_vanish) {
            closeTerminal();
            return;
        }
        pollfd p{m_master, POLLIN, 0};
        if (::poll(&p, 1, 2) > 0 && (p.revents & POLLIN)) {
            char buf[256];
            const ssize_t n = ::read(m_master, buf, sizeof buf);
            for (ssize_t i = 0; i < n; ++i) {
                // For the polled models each 'D' byte is one poll and every other byte is ignored;
                // the 603 ignores all input.
                if (buf[i] != 'D' || m_model == SerialEncoderModel::Benchmark603)
                    continue;
                // Polls are counted even while silent, when no reply is queued.
                ++m_polls;
                if (!m_silent)
                    queue(plat::clock().nowMs() + m_replyDelayMs, currentReply(), true);
            }
        }
        const int64_t now = plat::clock().nowMs();
        // The schedule steps by one period. If it falls more than a period behind, it restarts
        // from now instead of sending a catch-up burst. Example: period 100, next 1000, now 1350:
        // 1100 is not after now, so the next line is due at 1450.
        if (m_model == SerialEncoderModel::Benchmark603 && now >= nextLineMs) {
            if (!m_silent)
                queue(now, currentReply(), true);
            const int64_t period = m_streamPeriodMs;
            nextLineMs += period;
            if (nextLineMs <= now)
                nextLineMs = now + period;
        }
        // Drains every due entry from the front and stops at the first one not yet due, so it also
        // holds back any due entries queued behind it.
        for (;;) {
            Pending next;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_pending.empty() || m_pending.front().dueMs > plat::clock().nowMs())
                    break;
                // The entry is taken out under the lock, which is released before writeAll, so
                // queue() and setUnits() never wait on a blocked write.
                next = std::move(m_pending.front());
                m_pending.pop_front();
            }
            // A line counts only when all of its bytes were written.
            if (writeAll(next.bytes) && next.line)
                ++m_lines;
        }
    }
}

} // namespace kvsim
