/*
 * Hands out one shared mutex per normalised path. The registry keeps only weak references, so a
 * mutex lives while some TLogPathLock holds or waits for it, and the last one to leave erases the
 * entry.
 */
#include "DeviceLibrary/Logging/LogPathLock.h"

#include <map>
#include <mutex>

#include "Platform/Paths.h"

namespace {

struct TPathLockRegistry {
    std::mutex mutex;
    std::map<std::string, std::weak_ptr<TMutex>> locks;
};

TPathLockRegistry& registry() {
    // This is a function-local static, made on first use; vTouchRegistry forces that early, so
    // owners in static storage are destroyed before it.
    static TPathLockRegistry instance;
    return instance;
}

} // namespace

void TLogPathLock::vTouchRegistry() {
    (void)registry();
}

TLogPathLock::TLogPathLock(const std::string& path) : m_key(plat::path::normalised(path)) {
    {
        TPathLockRegistry& reg = registry();
        std::lock_guard<std::mutex> guard(reg.mutex);
        std::weak_ptr<TMutex>& slot = reg.locks[m_key];
        m_mutex = slot.lock();
        if (!m_mutex) {
            m_mutex = std::make_shared<TMutex>();
            slot = m_mutex;
        }
    }
    // Taken after the registry mutex is released, so a long wait on one path never holds up locks
    // on other paths.
    m_mutex->Acquire();
}

TLogPathLock::~TLogPathLock() {
    m_mutex->Release();
    m_mutex.reset();
    // Forget the path once nobody holds or waits for its lock.
    TPathLockRegistry& reg = registry();
    std::lock_guard<std::mutex> guard(reg.mutex);
    auto it = reg.locks.find(m_key);
    // A thread still waiting in Acquire keeps its reference, so the entry survives until that
    // thread has released too.
    if (it != reg.locks.end() && it->second.expired())
        reg.locks.erase(it);
}
