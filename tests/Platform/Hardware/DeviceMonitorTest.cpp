// The device monitor's port-list comparison: ports that come and go are
// reported by name on the GUI thread, the ports present at the start are
// not, and a stopped monitor reports nothing. A short real-time period.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "Platform/GuiDispatcher.h"
#include "Platform/Hardware/DeviceMonitor.h"
#include "Platform/Hardware/PortNames.h"
#include "Platform/Hardware/SerialPortList.h"
#include "support/TestSupport.h"

namespace {

/// The port list the monitor reads, changed by the test.
class PortList {
public:
    // The monitor reads the list while the test sets it, hence the mutex; m_reads counts each get
    // so tests can see how often the list was read.
    explicit PortList(std::vector<std::string> ports) : m_ports(std::move(ports)) {}
    std::vector<std::string> get() {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_reads;
        return m_ports;
    }
    void set(std::vector<std::string> ports) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ports = std::move(ports);
    }
    int reads() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_reads;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_ports;
    int m_reads = 0;
};

// seen takes no lock because both handlers are expected to run on the GUI thread, which arrival
// checks.
struct Events {
    std::vector<std::string> seen; // GUI thread only
    void arrival(const std::string& name) {
        EXPECT_TRUE(plat::GuiDispatcher::instance().isGuiThread());
        seen.push_back("+" + name);
    }
    void removal(const std::string& name) { seen.push_back("-" + name); }
};

TEST(DeviceMonitorTest, polling_reportsPortsThatComeAndGo_notThosePresentAtTheStart) {
    PortList ports({"COM1", "COM3"});
    Events events;
    plat::DeviceMonitor monitor(
        plat::DeviceMonitor::Mode::Polling, [&] { return ports.get(); }, 10);
    monitor.setHandlers([&](const std::string& n) { events.arrival(n); },
                        [&](const std::string& n) { events.removal(n); });
    monitor.start();
    EXPECT_FALSE(monitor.usesUdev());

    ports.set({"COM1", "COM3", "/dev/ttyUSB7"});
    // Handlers run only when the GUI thread serves, so the wait has to serve as well.
    ASSERT_TRUE(kvtest::serveUntil([&] { return events.seen.size() == 1; }));
    ports.set({"COM1", "COM4"});
    ASSERT_TRUE(kvtest::serveUntil([&] { return events.seen.size() == 4; }));
    // One comparison yields both removals before the arrival; /dev/ttyUSB7 comes before COM3, just
    // as '/' sorts before 'C'.
    const std::vector<std::string> expected = {"+/dev/ttyUSB7", "-/dev/ttyUSB7", "-COM3", "+COM4"};
    EXPECT_EQ(events.seen, expected);

    // The list is compared once a period, not continuously.
    const int reads = ports.reads();
    const auto from = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - from)
            .count();
    // At most one read per 10 ms period, plus two for the edges of the window: 100 ms allows 12.
    EXPECT_LE(ports.reads() - reads, elapsed / 10 + 2);
}

TEST(DeviceMonitorTest, stopped_reportsNothingMore_evenWhatWasAlreadyOnItsWay) {
    PortList ports({});
    Events events;
    plat::DeviceMonitor monitor(
        plat::DeviceMonitor::Mode::Polling, [&] { return ports.get(); }, 5);
    monitor.setHandlers([&](const std::string& n) { events.arrival(n); },
                        [&](const std::string& n) { events.removal(n); });
    monitor.start();
    ports.set({"COM2"});
    const int reads = ports.reads();
    // The change is seen and posted, but the GUI thread has not served it.
    ASSERT_TRUE(kvtest::waitUntil([&] { return ports.reads() > reads + 1; }));
    monitor.stop();
    // Serving after stop must deliver nothing, so stop has to drop what was already queued.
    plat::GuiDispatcher::instance().serve();
    EXPECT_TRUE(events.seen.empty());
}

TEST(DeviceMonitorTest, withAChangeHint_theListIsReadOnlyAfterTheHintChanged) {
    PortList ports({"COM1"});
    Events events;
    std::mutex mutex;
    std::string hint = "one port";
    int hintsTaken = 0;
    const auto takeHint = [&] {
        std::lock_guard<std::mutex> lock(mutex);
        ++hintsTaken;
        return hint;
    };
    plat::DeviceMonitor monitor(
        plat::DeviceMonitor::Mode::Polling, [&] { return ports.get(); }, 5, takeHint);
    monitor.setHandlers([&](const std::string& n) { events.arrival(n); },
                        [&](const std::string& n) { events.removal(n); });
    monitor.start();
    // start reads the list once, before it returns, to form the baseline.
    ASSERT_EQ(ports.reads(), 1) << "the ports present at the start";
    ASSERT_TRUE(kvtest::waitUntil([&] {
        std::lock_guard<std::mutex> lock(mutex);
        return hintsTaken >= 5;
    }));
    EXPECT_EQ(ports.reads(), 1) << "the hint did not change: the list is not read";

    // The list changes before the hint: in the other order, a poll could see the new hint with the
    // old list and then never read again.
    ports.set({"COM1", "COM2"});
    {
        std::lock_guard<std::mutex> lock(mutex);
        hint = "two ports";
    }
    ASSERT_TRUE(kvtest::serveUntil([&] { return events.seen.size() == 1; }));
    EXPECT_EQ(events.seen, std::vector<std::string>{"+COM2"});
    // Exactly one more read: the changed hint triggered it, and after that the hint stays the
    // same.
    EXPECT_EQ(ports.reads(), 2);
}

TEST(DeviceMonitorTest, theSystemPortsHint_changesWithAMappedDeviceNode) {
    kvtest::TempDir dir;
    const std::string node = dir.file("tty-mapped");
    // Slot 97 maps to a file that does not exist yet, so the signature can follow the file
    // appearing.
    plat::PortNames::instance().setMapping(97, node);
    const std::string missing = plat::serialPortsSignature();
    EXPECT_EQ(plat::serialPortsSignature(), missing) << "nothing changed";
    kvtest::writeAll(node, "");
    const std::string present = plat::serialPortsSignature();
    EXPECT_NE(present, missing);
    plat::PortNames::instance().removeMapping(97);
    // Dropping the mapping changes the signature too, though the file is still there.
    EXPECT_NE(plat::serialPortsSignature(), present);
}

} // namespace
