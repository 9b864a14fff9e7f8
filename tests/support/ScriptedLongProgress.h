#pragma once
// A long operation played by a test: each run of the window executes the
// next script the test queued on a worker thread (through the window's
// worker run), then adds the closing lines a connecting window adds
// ("Finished." as a success or a failure). Stop and Done count the cancels
// and call the test's hook (which may set a link's cancel flag).

#include <atomic>
#include <deque>
#include <functional>
#include <utility>

#include "DeviceLibrary/Kernel/LongProgress.h"
#include "Platform/Thread.h"

namespace kvtest {

class ScriptedLongProgress : public TLongProgress {
public:
    /// Runs on the worker thread; true when the operation succeeded.
    using Script = std::function<bool()>;

    explicit ScriptedLongProgress(TLogFile* log = nullptr) : TLongProgress(log) {}

    /// Queues the script of the next run (a run without one succeeds at once).
    void vAddRun(Script script) { m_scripts.push_back(std::move(script)); }

    bool bRun() override {
        ++runs;
        Script script = [] { return true; };
        if (!m_scripts.empty()) {
            script = std::move(m_scripts.front());
            m_scripts.pop_front();
        }
        Worker worker(std::move(script));
        vRunWorker(worker);
        const bool succeeded = worker.succeeded.load();
        if (succeeded) {
            vAddSuccess("Finished.");
            vAddNote("");
        } else {
            vAddFailure("Finished.");
            vAddFailure("");
        }
        return succeeded;
    }

    void vCancel() override {
        ++cancels;
        if (onCancel)
            onCancel();
    }

    int runs = 0; ///< GUI thread
    std::atomic<int> cancels{0};
    std::function<void()> onCancel;

private:
    class Worker : public TThread {
    public:
        explicit Worker(Script script) : m_script(std::move(script)) {}
        ~Worker() override { WaitFor(); }
        std::atomic<bool> succeeded{false};

    protected:
        void Execute() override { succeeded = m_script(); }

    private:
        Script m_script;
    };

    std::deque<Script> m_scripts;
};

} // namespace kvtest
