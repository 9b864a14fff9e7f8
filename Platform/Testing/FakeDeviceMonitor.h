#pragma once
// Test double of the device monitor: the test announces arrivals and
// removals, which reach the handlers at once (on the test's thread) while
// the monitor is started.

#include "Platform/Hardware/DeviceMonitor.h"

namespace plat {

class FakeDeviceMonitor : public IDeviceMonitor {
public:
    void setHandlers(Handler arrival, Handler removal) override {
        m_arrival = std::move(arrival);
        m_removal = std::move(removal);
    }
    void start() override { started = true; }
    void stop() override { started = false; }

    void arrive(const std::string& name) {
        if (started && m_arrival)
            m_arrival(name);
    }
    void remove(const std::string& name) {
        if (started && m_removal)
            m_removal(name);
    }

    bool started = false;

private:
    Handler m_arrival;
    Handler m_removal;
};

} // namespace plat
