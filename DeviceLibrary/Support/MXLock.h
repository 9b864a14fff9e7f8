#pragma once
// Scoped lock over a TMutex: every record shared between threads holds one
// of these for the length of each access.

#include <mutex>

#include "Platform/Mutex.h"

class TMXLock {
public:
    explicit TMXLock(TMutex& mutex) : m_mutex(&mutex) { m_mutex->Acquire(); }
    explicit TMXLock(TMutex* mutex) : m_mutex(mutex) {
        if (m_mutex)
            m_mutex->Acquire();
    }
    ~TMXLock() { vRelease(); }
    TMXLock(const TMXLock&) = delete;
    TMXLock& operator=(const TMXLock&) = delete;

    /// Releases early; the destructor then does nothing more.
    void vRelease() {
        if (m_mutex) {
            m_mutex->Release();
            m_mutex = nullptr;
        }
    }

private:
    TMutex* m_mutex;
};

/// Runs fn with the mutex held and returns what it returns, copied before
/// the mutex is released: the one-line guarded getters and setters of the
/// records shared between threads. Takes a TMutex or a standard mutex.
template <class Mutex, class Fn> auto locked(Mutex& mutex, Fn&& fn) {
    std::lock_guard<Mutex> lock(mutex);
    return fn();
}
