#pragma once
// Reads the three axis positions of a rig over the rig link, as a second
// client beside the program. The simulated tool asks it at each measurement
// where the simulated rig has turned it. Each read opens its own
// connection and gives up after a short time-out, so a rig that is gone
// costs one time-out and no more. Blocking; any thread.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace kvsim {

class RigProbe {
public:
    static constexpr int DEFAULT_TIMEOUT_MS = 2000;

    RigProbe(std::string host, uint16_t port, int timeoutMs = DEFAULT_TIMEOUT_MS);

    /// Azimuth, dip and tool face (degrees), or none (with error()) when the
    /// rig cannot be reached or does not answer as it should.
    std::optional<std::array<double, 3>> positions();
    const std::string& error() const { return m_error; }

private:
    std::string m_host;
    uint16_t m_port;
    int m_timeoutMs;
    std::string m_error;
};

} // namespace kvsim
