#pragma once
// The platform thread: created suspended, started explicitly once the most
// derived object is built, stopped cooperatively, joined by its owner. A
// thread that waits for work waits on its wake-up (WaitForWake), which
// Wake() and Terminate() end at once.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "Platform/Event.h"
#include "Platform/ThreadChecker.h"

class TThread {
public:
    TThread();
    virtual ~TThread();
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;

    /// Starts the thread (once). Call after the derived object is built.
    void Start();
    /// Asks the thread to stop and ends its wait for a wake-up; Execute
    /// checks Terminated() at its waits.
    virtual void Terminate();
    bool Terminated() const { return m_terminated.load(); }
    /// Ends the thread's current WaitForWake, or its next one (any thread).
    void Wake() { m_wake.set(); }
    /// Called on the thread once Execute has returned and Finished() holds
    /// (set before Start). What it throws is dropped.
    void SetOnFinished(std::function<void()> onFinished);
    /// Waits until Execute has returned. On the GUI thread the wait keeps
    /// serving hand-overs and events, so a worker that synchronises can end.
    void WaitFor();
    bool Started() const { return m_started.load(); }
    bool Finished() const { return m_finished.load(); }
    /// Message of an exception that left Execute (empty if none).
    std::string FatalMessage() const;
    /// Bound to this object's thread once it runs (to none before): the
    /// operations that only the thread itself may call check it with
    /// KV_DCHECK_CALLED_ON_VALID_THREAD(ownThread()).
    const plat::ThreadChecker& ownThread() const { return m_ownThread; }

    /// Runs fn on the GUI thread and waits (inline on the GUI thread).
    static void Synchronize(const std::function<void()>& fn);

    /// Reports exceptions that escape a thread; default writes to stderr.
    static void SetFatalHandler(std::function<void(const std::string&)> handler);

protected:
    virtual void Execute() = 0;
    /// Waits (on plat::clock()) until Wake() or Terminate() is called or ms
    /// have passed (plat::WAIT_FOREVER: no limit); at once when the thread
    /// is terminated. True when woken.
    bool WaitForWake(uint32_t ms);

private:
    void run();
    std::thread m_thread;
    std::atomic<bool> m_started{false};
    std::atomic<bool> m_terminated{false};
    std::atomic<bool> m_finished{false};
    mutable std::mutex m_fatalMutex;
    std::string m_fatalMessage;
    std::function<void()> m_onFinished;
    plat::Event m_wake;
    plat::ThreadChecker m_ownThread{plat::ThreadChecker::Unbound{}};
};
