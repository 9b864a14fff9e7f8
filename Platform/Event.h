#pragma once
// An auto-reset event: set() from any thread ends the current wait of the
// thread that waits on it, or its next wait when none is going, at once.
// Waits run on plat::clock(), so a test clock lets its time move while a
// thread waits. Meant for one waiting thread: a wait that ends on set()
// takes the signal.

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace plat {

class Event {
public:
    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    /// Signals the event (any thread).
    void set();
    /// Waits until the event is signalled or ms (of plat::clock();
    /// WAIT_FOREVER: no limit) have passed. True when signalled; the signal
    /// is then taken.
    bool waitMs(uint32_t ms);

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_signalled = false;
};

} // namespace plat
