#include "Platform/Thread.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <pthread.h>
#include <typeinfo>

#include "Platform/Exceptions.h"
#include "Platform/GuiDispatcher.h"

namespace {
std::mutex g_fatalHandlerMutex;
std::function<void(const std::string&)> g_fatalHandler;

void reportFatal(const std::string& text) {
    std::function<void(const std::string&)> handler;
    {
        std::lock_guard<std::mutex> lock(g_fatalHandlerMutex);
        handler = g_fatalHandler;
    }
    if (handler) {
        try {
            handler(text);
            return;
        } catch (...) {
        }
    }
    std::fprintf(stderr, "Thread ended by an exception: %s\n", text.c_str());
}

/// The thread's name as the system shows it (per-thread CPU figures, a
/// debugger): the thread object's class, namespaces and the class prefix
/// left out, at most 15 characters ("QZThreadPresent").
std::string threadName(const std::type_info& type) {
    int status = 0;
    const std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    const std::string full = status == 0 && demangled ? demangled.get() : type.name();
    std::string name;
    for (size_t at = 0; at <= full.size();) {
        const size_t end = std::min(full.find("::", at), full.size());
        // Namespaces begin in lower case ("plat", "(anonymous namespace)").
        if (end > at && std::isupper(static_cast<unsigned char>(full[at])))
            name += full.substr(at, end - at);
        at = end + 2;
    }
    if (name.size() > 1 && (name[0] == 'T' || name[0] == 'I') &&
        std::isupper(static_cast<unsigned char>(name[1])))
        name.erase(0, 1);
    return name.substr(0, 15);
}

} // namespace

TThread::TThread() = default;

TThread::~TThread() {
    // Owners terminate and wait before deleting; this is the last resort that
    // keeps a joinable std::thread from ending the process.
    if (m_thread.joinable()) {
        Terminate();
        if (m_thread.get_id() == std::this_thread::get_id())
            m_thread.detach();
        else
            m_thread.join();
    }
}

void TThread::Start() {
    bool expected = false;
    if (!m_started.compare_exchange_strong(expected, true))
        return;
    m_thread = std::thread([this] { run(); });
}

void TThread::Terminate() {
    m_terminated.store(true);
    m_wake.set();
}

void TThread::SetOnFinished(std::function<void()> onFinished) {
    m_onFinished = std::move(onFinished);
}

bool TThread::WaitForWake(uint32_t ms) {
    if (Terminated())
        return true;
    return m_wake.waitMs(ms);
}

void TThread::run() {
    m_ownThread.bindToCurrentThread();
    pthread_setname_np(pthread_self(), threadName(typeid(*this)).c_str());
    try {
        Execute();
    } catch (const std::exception& e) {
        {
            std::lock_guard<std::mutex> lock(m_fatalMutex);
            m_fatalMessage = e.what();
        }
        if (!dynamic_cast<const plat::EAbort*>(&e))
            reportFatal(e.what());
    } catch (...) {
        {
            std::lock_guard<std::mutex> lock(m_fatalMutex);
            m_fatalMessage = "unknown exception";
        }
        reportFatal("unknown exception");
    }
    m_finished.store(true);
    // A GUI-thread wait for this thread looks again now.
    plat::GuiDispatcher::instance().wakeWaiter();
    if (m_onFinished) {
        try {
            m_onFinished();
        } catch (...) {
        }
    }
}

void TThread::WaitFor() {
    if (!m_started.load() || !m_thread.joinable())
        return;
    if (m_thread.get_id() == std::this_thread::get_id())
        return;
    auto& dispatcher = plat::GuiDispatcher::instance();
    if (dispatcher.isGuiThread()) {
        // The thread may be waiting for a hand-over to this thread: keep
        // serving until it has finished.
        while (!m_finished.load()) {
            dispatcher.processMessages();
            if (!m_finished.load())
                dispatcher.waitForCalls(plat::GuiDispatcher::GUI_WAIT_SLICE_MS);
        }
    }
    m_thread.join();
}

std::string TThread::FatalMessage() const {
    std::lock_guard<std::mutex> lock(m_fatalMutex);
    return m_fatalMessage;
}

void TThread::Synchronize(const std::function<void()>& fn) {
    plat::GuiDispatcher::instance().invokeBlocking(fn);
}

void TThread::SetFatalHandler(std::function<void(const std::string&)> handler) {
    std::lock_guard<std::mutex> lock(g_fatalHandlerMutex);
    g_fatalHandler = std::move(handler);
}
