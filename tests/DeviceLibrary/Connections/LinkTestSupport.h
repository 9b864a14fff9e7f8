#pragma once
// Shared helpers of the link tests: the process's day logs started once in a
// scratch folder, and a watcher that reads what a log has written since it
// was made.

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "DeviceLibrary/Support/Presenter.h"

class TLogFile;

namespace linktest {

/// Starts the log manager's three logs once (scratch folder) and sets the
/// software and communication logs to level All, so every line is written.
void ensureLogsStarted();

TLogFile* commsLog();
TLogFile* softwareLog();
TLogFile* packetsLog();

/// Reads the lines a log writes after the watcher was made.
class LogWatch {
public:
    explicit LogWatch(TLogFile* log);
    /// Waits (real time, bounded generously: the log writer is a thread of
    /// its own on a possibly loaded machine) until text appears.
    bool waitFor(const std::string& text, int timeoutMs = 10000);
    /// Writes a marker line and waits for it, so everything queued before is
    /// in the file; then returns what was written since the watcher began.
    std::string flush();

private:
    std::string read();
    TLogFile* m_log;
    std::string m_file;
    size_t m_offset = 0;
};

/// An observer whose refresh asks the link something from another thread, as
/// the GUI presenter does: if the notifier still holds the mutex the query
/// needs, the query cannot finish and the refresh records a deadlock.
class CrossThreadObserver : public IPresenter {
public:
    explicit CrossThreadObserver(std::function<void()> query,
                                 std::chrono::seconds limit = std::chrono::seconds(5))
        : m_query(std::move(query)), m_limit(limit) {}
    void vRefresh() override {
        ++refreshes;
        auto done = std::make_shared<std::promise<void>>();
        auto f = done->get_future();
        std::thread t([query = m_query, done] {
            query();
            done->set_value();
        });
        if (f.wait_for(m_limit) != std::future_status::ready) {
            deadlocked = true;
            t.detach();
        } else {
            t.join();
        }
    }
    int refreshes = 0;
    bool deadlocked = false;

private:
    std::function<void()> m_query;
    std::chrono::seconds m_limit;
};

} // namespace linktest
