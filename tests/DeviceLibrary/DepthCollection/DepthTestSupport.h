#pragma once
// Helpers of the depth tests: display settings with a unit switch, a COM
// name mapped to a pseudo-terminal for the life of a test, a free UDP port,
// and a bounded real-time wait for what another thread does.

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "DeviceLibrary/DeviceSettings/DisplayDepthSettings.h"
#include "Platform/Hardware/PortNames.h"

namespace depthtest {

class FakeDisplay : public TDisplayDepthSettings {
public:
    explicit FakeDisplay(bool isMetric = true) : metric(isMetric) {}
    bool bIsMetric() const override { return metric; }
    double dGetMaxSpeed() const override { return 60.0; }
    bool bOption2() const override { return true; }
    bool bOption3() const override { return true; }
    bool metric;
};

/// "COM<n>" names the path while the object lives.
class ComMapping {
public:
    ComMapping(int number, const std::string& path) : m_number(number) {
        plat::PortNames::instance().setMapping(number, path);
    }
    ~ComMapping() { plat::PortNames::instance().removeMapping(m_number); }
    std::string name() const { return "COM" + std::to_string(m_number); }

private:
    int m_number;
};

/// A UDP port on loopback that is free now.
inline uint16_t freeUdpPort() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

/// Waits in real time until pred() holds; false after limitMs.
template <class Pred> bool eventually(Pred pred, int limitMs = 3000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace depthtest
