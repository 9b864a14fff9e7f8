#pragma once
// The blocking hand-over of work to the GUI thread (Synchronize: the caller
// waits until the GUI thread has run it). Works without Qt: the Qt layer installs a wake-up that posts
// serve() into the event loop; tests without Qt drive serve() themselves.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>

namespace plat {

class GuiDispatcher {
public:
    /// The longest single wait of a GUI-thread loop that waits for another
    /// thread: events that are not hand-overs (a repaint, a click) wait at
    /// most this long.
    static constexpr uint32_t GUI_WAIT_SLICE_MS = 10;

    /// The process-wide dispatcher.
    static GuiDispatcher& instance();

    /// Marks the calling thread as the GUI thread (main() and tests call it).
    void setGuiThread(std::thread::id id = std::this_thread::get_id());
    bool isGuiThread() const;

    /// Runs fn on the GUI thread and waits until it has run. Inline when
    /// called on the GUI thread or when no GUI thread was set. An exception
    /// thrown by fn is re-raised in the caller.
    void invokeBlocking(const std::function<void()>& fn);

    /// Queues fn for the GUI thread without waiting.
    void post(std::function<void()> fn);

    /// Runs every queued call (GUI thread only). Returns how many ran.
    /// Every GUI-thread wait for another thread calls this in its loop.
    int serve();

    /// The Qt layer sets a function that schedules serve() on the event loop.
    void setWakeUp(std::function<void()> wake);

    /// Hook the GUI thread calls while it waits (process events + serve);
    /// set by the Qt layer. Default: serve() only.
    void setPump(std::function<void()> pump);
    /// Lets the GUI thread process pending events and queued calls, and
    /// returns at once. Does nothing off the GUI thread.
    void processMessages();

    /// The wait of a GUI-thread loop between two processMessages(): until a
    /// call is queued, wakeWaiter() is called or ms have passed (real time;
    /// on plat::clock() with onProcessClock). True when woken.
    bool waitForCalls(uint32_t ms, bool onProcessClock = false);
    /// Ends the current (or next) waitForCalls (any thread): something the
    /// waiting loop looks at has changed (a thread has finished).
    void wakeWaiter();

private:
    GuiDispatcher() = default;
    struct Call {
        std::function<void()> fn;
        bool blocking = false;
        bool done = false;
        std::exception_ptr error;
    };
    mutable std::mutex m_mutex;
    std::condition_variable m_doneCv;
    std::condition_variable m_waiterCv; ///< a call queued, or wakeWaiter()
    bool m_waiterWoken = false;
    std::deque<std::shared_ptr<Call>> m_queue;
    std::thread::id m_guiThread{};
    std::function<void()> m_wake;
    std::function<void()> m_pump;
};

/// invokeBlocking that hands back fn's result.
template <class Fn> auto invokeOnGui(Fn fn) -> decltype(fn()) {
    using R = decltype(fn());
    if constexpr (std::is_void_v<R>) {
        GuiDispatcher::instance().invokeBlocking(fn);
    } else {
        std::optional<R> result;
        GuiDispatcher::instance().invokeBlocking([&] { result.emplace(fn()); });
        return std::move(*result);
    }
}

} // namespace plat
