#include "Platform/Thread.h"

#include <chrono>
#include <cstdio>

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

void TThread::Terminate() { m_terminated.store(true); }

void TThread::run() {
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
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    m_thread.join();
}

std::string TThread::FatalMessage() const {
    std::lock_guard<std::mutex> lock(m_fatalMutex);
    return m_fatalMessage;
}

void TThread::Synchronize(const std::function<void()>& fn) { plat::GuiDispatcher::instance().invokeBlocking(fn); }

void TThread::SetFatalHandler(std::function<void(const std::string&)> handler) {
    std::lock_guard<std::mutex> lock(g_fatalHandlerMutex);
    g_fatalHandler = std::move(handler);
}
