#pragma once
// What a transport host (MemoryLink, the pseudo-terminal, the fake D2XX
// driver) needs of a simulated device: the bytes the program sent go in
// through receive(), the device's answers leave through the output.

#include <cstdint>
#include <functional>
#include <string>

namespace kvsim {

class SimDevice {
public:
    /// Where the device's bytes go: the bytes and a delay (ms) from now.
    using Output = std::function<void(const std::string& bytes, uint32_t delayMs)>;

    virtual ~SimDevice() = default;
    virtual void setOutput(Output out) = 0;
    /// Bytes the program sent.
    virtual void receive(const std::string& bytes) = 0;
};

} // namespace kvsim
