#pragma once
// A serial line in memory for the link tests: the test scripts what the port
// receives, reads back what was written to it and makes its operations fail;
// the ports it makes stand in for plat::SerialPort. An empty read waits its
// slice on plat::clock(), so with a ManualClock every time-out runs in
// virtual time.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace plat {
class ISerialPort;
}

namespace kvtest {

class FakeSerialLine {
public:
    /// The operations a test can make fail (each raises plat::EComError).
    enum class Fault {
        Open,  ///< open() is refused
        Write, ///< write() fails
        Count, ///< inputCount() fails (the driver lost the device)
        Gone,  ///< reads fail and the device is no longer present
    };

    FakeSerialLine();
    ~FakeSerialLine();
    FakeSerialLine(const FakeSerialLine&) = delete;
    FakeSerialLine& operator=(const FakeSerialLine&) = delete;

    /// A port on this line; the line may make several (one per open), and
    /// stays usable after a port was handed over or freed.
    std::unique_ptr<plat::ISerialPort> makePort();

    /// Bytes the port receives from now on, after those still waiting.
    void feedReceived(std::string_view bytes);
    /// Received bytes not read yet.
    size_t receivedLeft() const;
    void discardReceived();
    /// Every byte written to the line so far.
    std::string writtenData() const;
    /// Called with the bytes of every write (outside the line's lock), so a
    /// simulated device can answer through feedReceived.
    void setWriteHook(std::function<void(const std::string&)> hook);
    /// Device names of the ports opened on this line, in order.
    std::vector<std::string> openedNames() const;

    /// Lets open() succeed (true) or refuses it with `message`.
    void setOpenResult(bool ok, const std::string& message = "Access denied");
    /// Makes the operation fail with `message` until clearError.
    void injectError(Fault fault, const std::string& message);
    void clearError(Fault fault);

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace kvtest
