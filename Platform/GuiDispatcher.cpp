/*
 * Hands functions to the one thread marked as the GUI thread through a queue guarded by a single
 * mutex. post() and invokeBlocking() append a Call, signal the waiter condition and run the
 * installed wake hook. serve() runs on the GUI thread, directly or through the pump; it pops and
 * runs the calls, sets done and signals blocking callers. Until setGuiThread() is called every
 * thread counts as the GUI thread, so blocking calls run inline. waitForCalls() and wakeWaiter()
 * let a GUI-thread loop sleep until there is work.
 */
#include "Platform/GuiDispatcher.h"

#include "Platform/Clock.h"

namespace plat {

GuiDispatcher& GuiDispatcher::instance() {
    static GuiDispatcher dispatcher;
    return dispatcher;
}

void GuiDispatcher::setGuiThread(std::thread::id id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_guiThread = id;
}

bool GuiDispatcher::isGuiThread() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_guiThread == std::thread::id{} || m_guiThread == std::this_thread::get_id();
}

void GuiDispatcher::invokeBlocking(const std::function<void()>& fn) {
    if (isGuiThread()) {
        fn();
        return;
    }
    auto call = std::make_shared<Call>();
    call->fn = fn;
    call->blocking = true;
    std::function<void()> wake;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push_back(call);
        // The hook is copied under the lock and called after the lock is released, so it runs
        // without holding m_mutex.
        wake = m_wake;
    }
    m_waiterCv.notify_all();
    if (wake)
        wake();
    std::unique_lock<std::mutex> lock(m_mutex);
    // done is written under this same mutex, so checking it here cannot miss the notification from
    // serve().
    m_doneCv.wait(lock, [&] { return call->done; });
    if (call->error)
        std::rethrow_exception(call->error);
}

void GuiDispatcher::post(std::function<void()> fn) {
    auto call = std::make_shared<Call>();
    call->fn = std::move(fn);
    std::function<void()> wake;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push_back(call);
        wake = m_wake;
    }
    m_waiterCv.notify_all();
    if (wake)
        wake();
}

int GuiDispatcher::serve() {
    int count = 0;
    for (;;) {
        std::shared_ptr<Call> call;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_queue.empty())
                break;
            // The lock is dropped while fn runs, so fn may queue further calls, and this loop runs
            // those too before returning.
            call = m_queue.front();
            m_queue.pop_front();
        }
        try {
            call->fn();
        } catch (...) {
            if (call->blocking)
                call->error = std::current_exception();
            // A posted call has nobody to report to: it is dropped here.
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            call->done = true;
        }
        m_doneCv.notify_all();
        ++count;
    }
    return count;
}

void GuiDispatcher::setWakeUp(std::function<void()> wake) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_wake = std::move(wake);
}

void GuiDispatcher::setPump(std::function<void()> pump) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pump = std::move(pump);
}

void GuiDispatcher::processMessages() {
    std::function<void()> pump;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The isGuiThread() test is written out here because m_mutex is already held and
        // std::mutex is not recursive.
        if (!(m_guiThread == std::thread::id{} || m_guiThread == std::this_thread::get_id()))
            return;
        pump = m_pump;
    }
    if (pump)
        pump();
    else
        serve();
}

bool GuiDispatcher::waitForCalls(uint32_t ms, bool onProcessClock) {
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto called = [this] { return m_waiterWoken || !m_queue.empty(); };
    const bool woken = onProcessClock ? waitFor(m_waiterCv, lock, ms, called)
                                      : waitFor(steadyClock(), m_waiterCv, lock, ms, called);
    // Clearing the flag makes one wakeWaiter() end one wait; a wakeWaiter() made while nobody
    // waits ends the next wait at once.
    m_waiterWoken = false;
    return woken;
}

void GuiDispatcher::wakeWaiter() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_waiterWoken = true;
    }
    m_waiterCv.notify_all();
}

} // namespace plat
