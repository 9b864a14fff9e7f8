#pragma once
// Helpers of the depth tests: display settings with a unit switch, a COM
// name mapped to a pseudo-terminal for the life of a test, a bounded
// real-time wait for what another thread does, a manual clock held while a
// simulated unit's data is on its way, an encoder whose reads follow a
// script, a depth storage that keeps what it is given, and the progress
// view's lines.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "DeviceLibrary/DepthCollection/DepthEncoder.h"
#include "DeviceLibrary/DepthCollection/DepthPoint.h"
#include "DeviceLibrary/DepthCollection/DepthStorage.h"
#include "DeviceLibrary/DepthCollection/DisplayDepthSettings.h"
#include "DeviceLibrary/Support/ProgressView.h"
#include "Platform/Clock.h"
#include "Platform/Exceptions.h"
#include "Platform/Hardware/PortNames.h"
#include "Platform/Testing/ControlFakes.h"
#include "support/TestSupport.h"

namespace depthtest {

class FakeDisplay : public TDisplayDepthSettings {
public:
    explicit FakeDisplay(bool isMetric = true) : metric(isMetric) {}
    bool bIsMetric() const override { return metric; }
    double dGetMaxSpeed() const override { return 60.0; }
    bool bOption2() const override { return true; }
    bool bOption3() const override { return option3; }
    bool metric;
    bool option3 = true;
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

/// Waits in real time until the condition holds; false after the tests'
/// wait limit.
inline bool eventually(const std::function<bool()>& condition) {
    return kvtest::waitUntil(condition);
}

/// The manual test clock (time moves only as threads wait or sleep on it, or
/// as the test advances it), which a test holds while a simulated unit's
/// data is on its way in real time. Unheld, an encoder's read time-out
/// passes in a few tens of milliseconds of real time, less than a loaded
/// machine may take to run the unit's and the port's threads. Held, a wait
/// or a sleep stands for no time: a read that expects the unit's line or
/// its hang-up waits until it is there, and only a read that expects a
/// time-out runs unheld. A hold lasts at most the tests' wait
/// limit (real time); after that the time moves again, so a read whose data
/// never comes still ends, and its test fails instead of hanging.
/// Thread-safe.
class HoldableClock : public plat::ManualClock {
public:
    void hold() {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_holds++ == 0)
            m_heldAt = std::chrono::steady_clock::now();
    }
    /// Ends one hold; after the last, time moves again.
    void release() {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_holds > 0)
            --m_holds;
    }
    void sleepMs(uint32_t ms) override {
        if (standing())
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        else
            plat::ManualClock::sleepMs(ms);
    }
    uint32_t waitStep(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, uint32_t ms,
                      const std::function<bool()>& ready) override {
        if (!standing())
            return plat::ManualClock::waitStep(cv, lock, ms, ready);
        // A short real wait that stands for no time.
        cv.wait_for(lock, std::chrono::microseconds(50), ready);
        return 0;
    }

private:
    /// Held, and not for longer than the limit.
    bool standing() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_holds > 0 && std::chrono::steady_clock::now() - m_heldAt < kvtest::WAIT_LIMIT;
    }

    std::mutex m_mutex; ///< guards the fields below
    int m_holds = 0;
    std::chrono::steady_clock::time_point m_heldAt;
};

/// Holds a HoldableClock for its scope: around a read that expects the
/// unit's data.
using ClockHold = kvtest::HeldClock<HoldableClock>;

/// An encoder whose reads follow a script: each read takes the next step
/// (a point, a false result, or an exception), and once the script is empty
/// gives points whose depth grows by 1 m. A read may be held at a gate
/// until the test releases it or the encoder is disconnected (the read then
/// fails as a closed port would).
class ScriptedEncoder : public TDepthEncoder {
public:
    enum class Kind { Point, False, ArgumentError, OtherError };
    struct Step {
        Kind kind = Kind::Point;
        double depth = 0.0;
        std::string message;
    };

    explicit ScriptedEncoder(int32_t periodMs = 100, std::string name = "SCRIPTED") : m_period(periodMs) {
        vSetName(name);
    }

    void push(Step step) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_script.push_back(std::move(step));
    }
    /// The next reads wait at the gate until release() or a disconnect.
    void closeGate() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_gateOpen = false;
    }
    void release() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_gateOpen = true;
        }
        m_cv.notify_all();
    }
    bool waitingAtGate() const { return m_atGate.load(); }
    /// Monotonic times (plat::clock) at which reads began.
    std::vector<int64_t> readTimes() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_readTimes;
    }
    size_t reads() const { return readTimes().size(); }

    void vSaveSettings(plat::IniFile&, const std::string&) override {}
    void vLoadSettings(const plat::IniFile&, const std::string&) override {}
    bool bReadPoint(TDepthPoint& point) override {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_readTimes.push_back(plat::clock().nowMs());
        if (!m_gateOpen) {
            m_atGate = true;
            m_cv.wait_for(lock, std::chrono::seconds(30), [&] { return m_gateOpen || !m_connected; });
            m_atGate = false;
            if (!m_connected)
                throw plat::EComError("Port closed");
        }
        Step step;
        if (m_script.empty()) {
            step.depth = ++m_autoDepth;
        } else {
            step = m_script.front();
            m_script.pop_front();
        }
        switch (step.kind) {
        case Kind::False:
            return false;
        case Kind::ArgumentError:
            throw plat::EArgumentException(step.message);
        case Kind::OtherError:
            throw plat::EComError(step.message);
        case Kind::Point:
            break;
        }
        point.depth = step.depth;
        point.speed = 12.0;
        point.text = "SCRIPT";
        return true;
    }
    bool bIsOpen() override { return bIsConnected(); }
    bool bConnect(const std::string&) override {
        m_connected = true;
        return true;
    }
    bool bDisconnect() override {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_connected = false;
        }
        m_cv.notify_all();
        return true;
    }
    bool bIsConnected() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_connected;
    }
    std::string sGetTypeKey() const override { return "Scripted"; }
    std::string sGetDisplayName() override { return "Scripted Encoder"; }
    int32_t iGetPeriod() const override { return m_period; }
    void vFillSettingsView(plat::IControlPage&) override {}

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<Step> m_script;
    std::vector<int64_t> m_readTimes;
    int32_t m_period;
    bool m_connected = true;
    bool m_gateOpen = true;
    std::atomic<bool> m_atGate{false};
    double m_autoDepth = 0.0;
};

/// A depth storage that keeps every point given to it and answers depths
/// by exact time, failing as the survey data does.
class FakeStorage : public IDepthStorage {
public:
    void vAddDepthPoint(const TDepthPoint& point) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_points.push_back(point);
        m_log[point.time] = point.depth;
    }
    TDepthPoint GetDepthPoint(int32_t time) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_log.empty())
            throw plat::ERangeError("No Data In Time/Depth Log");
        auto it = m_log.find(time);
        if (it == m_log.end())
            throw plat::EResNotFound("No Depth Found For Timestamp");
        return TDepthPoint(time, 0, it->second, -1.0);
    }
    std::vector<TDepthPoint> points() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_points;
    }
    size_t count() const { return points().size(); }

private:
    mutable std::mutex m_mutex;
    std::vector<TDepthPoint> m_points;
    std::map<int32_t, double> m_log;
};

/// A progress view whose status lines are kept in a list box (applied on
/// the GUI thread, the test's main thread, as it serves).
struct ProgressLines {
    ProgressLines() { view.vAddListBox("test", box); }
    std::vector<std::string> lines() const { return box->items; }
    bool has(const std::string& line) const {
        for (const auto& l : box->items)
            if (l == line)
                return true;
        return false;
    }
    TProgressView view;
    std::shared_ptr<plat::FakeListBox> box = std::make_shared<plat::FakeListBox>(1000000, 1);
};

} // namespace depthtest
