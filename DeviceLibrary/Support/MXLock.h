#pragma once
// Scoped lock over a TMutex: every record shared between threads holds one
// of these for the length of each access.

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
