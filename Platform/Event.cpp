/*
 * set raises the flag under the lock and wakes the waiters; waitMs waits through waitFor on
 * plat::clock() and then clears the flag.
 */
#include "Platform/Event.h"

#include "Platform/Clock.h"

namespace plat {

void Event::set() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_signalled = true;
    }
    m_cv.notify_all();
}

bool Event::waitMs(uint32_t ms) {
    std::unique_lock<std::mutex> lock(m_mutex);
    const bool signalled = waitFor(m_cv, lock, ms, [this] { return m_signalled; });
    m_signalled = false;
    return signalled;
}

} // namespace plat
