#pragma once
// Per-path process lock around every append to a log file. A file append on
// Linux cannot be opened without sharing, so writers of the same path
// (a log's writer thread, direct appends from other threads, the log
// archive) take this lock instead and never interleave their bytes.

#include <memory>
#include <string>

#include "Platform/Mutex.h"

class TLogPathLock {
public:
    /// Takes the lock of the path (waits for its current holder).
    explicit TLogPathLock(const std::string& path);
    ~TLogPathLock();
    TLogPathLock(const TLogPathLock&) = delete;
    TLogPathLock& operator=(const TLogPathLock&) = delete;

    /// Makes sure the process-wide table exists; owners that live in static
    /// storage call it first so the table outlives them.
    static void vTouchRegistry();

private:
    std::string m_key;
    std::shared_ptr<TMutex> m_mutex;
};
