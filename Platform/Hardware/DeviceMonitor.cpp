/*
 * Reports serial ports coming and going, on the GUI thread. start() creates a Watcher thread that
 * either reads udev tty events or compares the listed port names with the last known set every
 * pollMs. It compares when polling is chosen or udev is not usable, and reads the list only after
 * the hint changed. Each change goes through postChange() as a posted call holding a copy of the
 * pointer to Shared, so Shared stays valid after the monitor is gone. stop() clears Shared::live
 * before destroying the watcher, and posted calls check live before reaching a handler.
 */
#include "Platform/Hardware/DeviceMonitor.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <libudev.h>
#include <mutex>
#include <poll.h>
#include <set>
#include <sys/eventfd.h>
#include <unistd.h>

#include "Platform/GuiDispatcher.h"
#include "Platform/Hardware/PortNames.h"
#include "Platform/Hardware/SerialPortList.h"
#include "Platform/Thread.h"

namespace plat {

/// What the posted calls need after the monitor may be gone: the handlers
/// and whether the monitor still reports.
struct DeviceMonitor::Shared {
    std::mutex mutex;
    Handler arrival;
    Handler removal;
    bool live = false;
};

class DeviceMonitor::Watcher : public TThread {
public:
    Watcher(std::shared_ptr<Shared> shared, PortLister lister, ChangeHint hint, uint32_t pollMs)
        : m_shared(std::move(shared)), m_lister(std::move(lister)), m_hint(std::move(hint)),
          m_pollMs(pollMs) {
        // Terminate() writes to this non-blocking eventfd to end the udev poll at once; if it
        // cannot be created, openUdev() refuses and the list is polled instead.
        m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    }

    ~Watcher() override {
        // The thread is stopped and joined before the udev objects are released, since watchUdev()
        // uses them until it returns.
        Terminate();
        WaitFor();
        if (m_monitor)
            udev_monitor_unref(m_monitor);
        if (m_udev)
            udev_unref(m_udev);
        if (m_wakeFd >= 0)
            ::close(m_wakeFd);
    }

    /// Sets up the udev monitor; false when udev does not run here.
    bool openUdev() {
        // A missing udev control socket is taken to mean that udev does not run here.
        if (::access("/run/udev/control", F_OK) != 0 || m_wakeFd < 0)
            return false;
        m_udev = udev_new();
        if (!m_udev)
            return false;
        m_monitor = udev_monitor_new_from_netlink(m_udev, "udev");
        if (!m_monitor || udev_monitor_filter_add_match_subsystem_devtype(m_monitor, "tty", nullptr) < 0 ||
            udev_monitor_enable_receiving(m_monitor) < 0) {
            if (m_monitor)
                udev_monitor_unref(m_monitor);
            m_monitor = nullptr;
            udev_unref(m_udev);
            m_udev = nullptr;
            return false;
        }
        return true;
    }

    void takeInitialList() {
        // The hint is read before the list, so a change after the hint reading makes the next hint
        // differ and the list is read again.
        if (m_hint)
            m_lastHint = m_hint();
        const auto ports = m_lister();
        m_known = std::set<std::string>(ports.begin(), ports.end());
    }

    bool usesUdev() const { return m_monitor != nullptr; }

    void Terminate() override {
        TThread::Terminate();
        {
            std::lock_guard<std::mutex> lock(m_stopMutex);
            // Three wake-ups: the Terminated() flag, the stop flag for the polling wait, and an
            // eventfd write for the udev poll.
            m_stop = true;
        }
        m_stopCv.notify_all();
        if (m_wakeFd >= 0) {
            const uint64_t one = 1;
            [[maybe_unused]] const ssize_t n = ::write(m_wakeFd, &one, sizeof one);
        }
    }

protected:
    void Execute() override {
        if (m_monitor)
            watchUdev();
        else
            pollList();
    }

private:
    void watchUdev() {
        pollfd fds[2] = {{udev_monitor_get_fd(m_monitor), POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
        while (!Terminated()) {
            // A one-second timeout, a wake through the eventfd, or no udev data all lead back to
            // the Terminated() check.
            if (::poll(fds, 2, 1000) <= 0 || !(fds[0].revents & POLLIN))
                continue;
            udev_device* dev = udev_monitor_receive_device(m_monitor);
            if (!dev)
                continue;
            const char* action = udev_device_get_action(dev);
            const char* node = udev_device_get_devnode(dev);
            if (action && node) {
                const std::string what(action);
                // Consoles and pseudo-terminals have no parent device; a
                // removed device may have lost its parent already.
                if (what == "add" && udev_device_get_parent(dev))
                    postChange(m_shared, true, PortNames::instance().toName(node));
                else if (what == "remove")
                    postChange(m_shared, false, PortNames::instance().toName(node));
            }
            udev_device_unref(dev);
        }
    }

    void pollList() {
        while (!Terminated()) {
            {
                // Real time, not the injectable clock: the period needs no
                // shortening in tests, and a monitor left running must not
                // move a test's virtual time.
                std::unique_lock<std::mutex> lock(m_stopMutex);
                // wait_for returns true only when m_stop is set, which ends the loop without a
                // last comparison.
                if (m_stopCv.wait_for(lock, std::chrono::milliseconds(m_pollMs), [this] { return m_stop; }))
                    break;
            }
            if (m_hint) {
                std::string hint = m_hint();
                if (hint == m_lastHint)
                    continue;
                m_lastHint = std::move(hint);
            }
            const auto list = m_lister();
            const std::set<std::string> now(list.begin(), list.end());
            // Removals are posted before arrivals: known {COM1, COM2} and now {COM2, COM3} post
            // the removal of COM1, then the arrival of COM3.
            for (const auto& name : m_known)
                if (!now.count(name))
                    postChange(m_shared, false, name);
            for (const auto& name : now)
                if (!m_known.count(name))
                    postChange(m_shared, true, name);
            m_known = now;
        }
    }

    std::shared_ptr<Shared> m_shared;
    PortLister m_lister;
    ChangeHint m_hint;
    std::string m_lastHint;
    uint32_t m_pollMs;
    int m_wakeFd = -1;
    udev* m_udev = nullptr;
    udev_monitor* m_monitor = nullptr;
    std::set<std::string> m_known;
    std::mutex m_stopMutex;
    std::condition_variable m_stopCv;
    bool m_stop = false;
};

void DeviceMonitor::postChange(const std::shared_ptr<Shared>& shared, bool arrived, const std::string& name) {
    // The handler is copied under the lock and called after it, so a handler may call
    // setHandlers() or stop() without blocking on the same mutex.
    GuiDispatcher::instance().post([shared, arrived, name] {
        IDeviceMonitor::Handler handler;
        {
            std::lock_guard<std::mutex> lock(shared->mutex);
            if (!shared->live)
                return;
            handler = arrived ? shared->arrival : shared->removal;
        }
        if (!handler)
            return;
        try {
            handler(name);
        } catch (const std::exception&) {
            // A handler's failure must not end the GUI thread's serving.
        }
    });
}

DeviceMonitor::DeviceMonitor(Mode mode, PortLister lister, uint32_t pollMs, ChangeHint hint)
    : m_mode(mode), m_lister(std::move(lister)), m_hint(std::move(hint)),
      m_pollMs(std::max<uint32_t>(pollMs, 1)), m_shared(std::make_shared<Shared>()) {
    if (!m_lister) {
        // The system's ports: enumerating them costs far more than a look
        // at what the kernel lists.
        m_lister = listSerialPorts;
        // The default hint is only paired with the default lister; a custom lister without a hint
        // is read every period.
        if (!m_hint)
            m_hint = serialPortsSignature;
    }
}

DeviceMonitor::~DeviceMonitor() {
    stop();
}

void DeviceMonitor::setHandlers(Handler arrival, Handler removal) {
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    m_shared->arrival = std::move(arrival);
    m_shared->removal = std::move(removal);
}

void DeviceMonitor::start() {
    // A second start() while watching does nothing.
    if (m_watcher)
        return;
    m_watcher = std::make_unique<Watcher>(m_shared, m_lister, m_hint, m_pollMs);
    // With udev the initial list is not taken, since udev events alone report the changes; polling
    // needs it as the first set to compare.
    if (m_mode == Mode::Polling || !m_watcher->openUdev())
        m_watcher->takeInitialList();
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        // live is set before the thread starts, so its first changes are delivered.
        m_shared->live = true;
    }
    m_watcher->Start();
}

void DeviceMonitor::stop() {
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        // live is cleared before the watcher is joined, so calls it already posted are dropped
        // when the GUI thread runs them.
        m_shared->live = false;
    }
    m_watcher.reset();
}

bool DeviceMonitor::usesUdev() const {
    return m_watcher && m_watcher->usesUdev();
}

} // namespace plat
