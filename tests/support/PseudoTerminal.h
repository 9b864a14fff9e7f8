#pragma once
// A pseudo-terminal pair for serial-port tests: the test plays the device on
// the master side, the code under test opens the slave path.

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace kvtest {

class Pty {
public:
    Pty() {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0)
            slave = ptsname(master);
    }
    ~Pty() {
        if (master >= 0)
            ::close(master);
    }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    /// The device goes away: the slave side sees a hang-up.
    void closeMaster() {
        ::close(master);
        master = -1;
    }
    /// Writes all bytes to the device side; false when the write failed.
    bool writeMaster(const std::string& bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t w = ::write(master, bytes.data() + done, bytes.size() - done);
            if (w <= 0)
                return false;
            done += static_cast<size_t>(w);
        }
        return true;
    }
    /// Reads up to n bytes the slave side wrote, waiting at most 1 s a byte.
    std::string readMaster(size_t n) {
        std::string out;
        while (out.size() < n) {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 1000) <= 0)
                break;
            char buf[64];
            ssize_t r = ::read(master, buf, std::min(sizeof buf, n - out.size()));
            if (r <= 0)
                break;
            out.append(buf, static_cast<size_t>(r));
        }
        return out;
    }
    int master = -1;
    std::string slave;
};

} // namespace kvtest
