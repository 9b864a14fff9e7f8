#pragma once
// Arrival and removal of serial ports, reported by port name ("COMn", or the
// device path of a device without a COM name, see PortNames) on the GUI
// thread. Where udev runs, its monitor reports hot-plugged adapters as udev
// announces them; where it does not (containers, some build machines) the
// port list is compared at a fixed period instead.
//
// A change hint keeps the comparison cheap: the list is read again only when
// the hint has changed since the last reading.
//
// Threads: a watcher thread of its own waits for udev or polls the list and
// posts each change to the GUI thread without waiting. start(), stop() and
// the destructor belong to the owner's thread; the handlers run on the GUI
// thread, never after stop().

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace plat {

class IDeviceMonitor {
public:
    /// Called with the port name.
    using Handler = std::function<void(const std::string&)>;

    virtual ~IDeviceMonitor() = default;
    /// Set before start(); either may be empty.
    virtual void setHandlers(Handler arrival, Handler removal) = 0;
    virtual void start() = 0;
    /// Stops watching; changes posted but not yet handled are dropped.
    virtual void stop() = 0;
};

class DeviceMonitor : public IDeviceMonitor {
public:
    using PortLister = std::function<std::vector<std::string>()>;
    /// A cheap text that changes whenever the port list may have changed.
    using ChangeHint = std::function<std::string()>;
    enum class Mode {
        Automatic, ///< udev when it runs here, else polling
        Polling,   ///< always compare the port list
    };

    /// lister: the port names present (listSerialPorts by default, with
    /// serialPortsSignature as its hint); pollMs: the period of the list
    /// comparison; hint: when given, the list is read only after it changed.
    explicit DeviceMonitor(Mode mode = Mode::Automatic, PortLister lister = {}, uint32_t pollMs = 1000,
                           ChangeHint hint = {});
    ~DeviceMonitor() override;
    DeviceMonitor(const DeviceMonitor&) = delete;
    DeviceMonitor& operator=(const DeviceMonitor&) = delete;

    void setHandlers(Handler arrival, Handler removal) override;
    /// Takes the ports present now (not reported) and starts watching.
    void start() override;
    void stop() override;
    /// Watching through udev (false: polling or not started).
    bool usesUdev() const;

private:
    struct Shared;
    class Watcher;

    /// Hands one change to the GUI thread without waiting.
    static void postChange(const std::shared_ptr<Shared>& shared, bool arrived, const std::string& name);

    Mode m_mode;
    PortLister m_lister;
    ChangeHint m_hint;
    uint32_t m_pollMs;
    std::shared_ptr<Shared> m_shared;
    std::unique_ptr<Watcher> m_watcher;
};

} // namespace plat
