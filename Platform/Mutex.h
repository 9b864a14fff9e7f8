#pragma once
// The platform's re-entrant mutex: a thread that holds it may take it again.

#include <mutex>

class TMutex {
public:
    TMutex() = default;
    TMutex(const TMutex&) = delete;
    TMutex& operator=(const TMutex&) = delete;

    void Acquire() { m_mutex.lock(); }
    void Release() { m_mutex.unlock(); }
    bool TryAcquire() { return m_mutex.try_lock(); }

    // BasicLockable, so std::lock_guard / std::condition_variable_any work.
    void lock() { m_mutex.lock(); }
    void unlock() { m_mutex.unlock(); }
    bool try_lock() { return m_mutex.try_lock(); }

private:
    std::recursive_mutex m_mutex;
};
