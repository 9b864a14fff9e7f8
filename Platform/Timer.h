#pragma once
// A repeating timer of the GUI thread (the platform's TTimer), behind an
// interface so that the logic it drives stays free of Qt and tests can fire
// its ticks themselves. Every call, and every tick, happens on the GUI
// thread. Handlers catch their own failures; one that throws all the same
// stops its timer (reported on standard error).

#include <functional>
#include <string>

namespace plat {

class ITimer {
public:
    virtual ~ITimer() = default;
    /// Period in milliseconds; changing it restarts a running timer.
    virtual void setInterval(int ms) = 0;
    virtual int interval() const = 0;
    virtual void setHandler(std::function<void()> handler) = 0;
    virtual void setEnabled(bool enabled) = 0;
    virtual bool enabled() const = 0;
};

/// Test double: time does not run; the test calls tick().
class ManualTimer : public ITimer {
public:
    void setInterval(int ms) override { m_interval = ms; }
    int interval() const override { return m_interval; }
    void setHandler(std::function<void()> handler) override { m_handler = std::move(handler); }
    void setEnabled(bool enabled) override { m_enabled = enabled; }
    bool enabled() const override { return m_enabled; }
    /// One tick: the handler runs when the timer is enabled and has one.
    void tick() {
        if (m_enabled && m_handler)
            m_handler();
    }
    bool hasHandler() const { return static_cast<bool>(m_handler); }

private:
    int m_interval = 1000;
    bool m_enabled = false;
    std::function<void()> m_handler;
};

} // namespace plat
