#pragma once
// Thread affinity, checked in debug builds. An object that lives on one
// thread holds a ThreadChecker; the operations that belong to that thread
// start with KV_DCHECK_CALLED_ON_VALID_THREAD(checker), and a call from any
// other thread ends the program at once with the place of the call and the
// name of the calling thread on stderr: a hand-over that was left out shows
// up in the test that takes the path, not as a rare crash in the field.
//
// The checks are live in every build without NDEBUG (the test build type
// "Check" among them) and compile to nothing with NDEBUG (RelWithDebInfo,
// Release); the checker itself answers in every build. docs/threads.md says
// which thread owns what.

#include <atomic>
#include <thread>

namespace plat {

class ThreadChecker {
public:
    /// Tag: a checker bound to no thread yet.
    struct Unbound {};

    /// Bound to the thread that constructs it.
    ThreadChecker() noexcept : m_owner(std::this_thread::get_id()) {}
    /// Bound to no thread: every check fails until bindToCurrentThread()
    /// (a thread object's checker before its thread runs).
    explicit ThreadChecker(Unbound) noexcept {}
    ThreadChecker(const ThreadChecker&) = delete;
    ThreadChecker& operator=(const ThreadChecker&) = delete;

    /// The calling thread is the one the checker is bound to (any thread).
    bool calledOnValidThread() const noexcept { return m_owner.load() == std::this_thread::get_id(); }
    /// Binds the checker to the calling thread from here on.
    void bindToCurrentThread() noexcept { m_owner.store(std::this_thread::get_id()); }

private:
    std::atomic<std::thread::id> m_owner{};
};

/// Writes "Thread check failed: <what>" with the place and the calling
/// thread's name to stderr and aborts.
[[noreturn]] void threadCheckFailed(const char* what, const char* file, int line,
                                    const char* function) noexcept;

} // namespace plat

#ifdef NDEBUG
#define KV_DCHECK_THREAD(condition, what) static_cast<void>(0)
#else
/// Aborts with what unless condition holds on the calling thread.
#define KV_DCHECK_THREAD(condition, what)                                                                    \
    ((condition) ? static_cast<void>(0) : ::plat::threadCheckFailed((what), __FILE__, __LINE__, __func__))
#endif

/// Aborts unless the calling thread is the one checker is bound to.
#define KV_DCHECK_CALLED_ON_VALID_THREAD(checker)                                                            \
    KV_DCHECK_THREAD((checker).calledOnValidThread(), "called off the thread that " #checker " is bound to")
