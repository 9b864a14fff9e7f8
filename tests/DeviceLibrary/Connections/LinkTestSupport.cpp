/*
 * Starts the log manager's logs once per process in a temporary folder, hands out its three logs,
 * and lets a LogWatch read back what a log file gained after the watch began. A watch first
 * flushes with a unique marker, so lines queued by earlier tests land before its starting offset.
 * waitFor then polls the whole file and searches only past that offset.
 */
#include "LinkTestSupport.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <sstream>

#include "DeviceLibrary/Logging/LogManager.h"
#include "support/TestSupport.h"

namespace linktest {

void ensureLogsStarted() {
    static std::once_flag once;
    // call_once gives repeated or concurrent callers one shared start, and the static TempDir
    // keeps the folder alive for the whole process.
    std::call_once(once, [] {
        static kvtest::TempDir dir;
        TLogManager* m = TLogManager::pGetInstance();
        m->vStart(dir.path());
        m->pGetSoftwareLog()->vSetLevel(llAll);
        m->pGetCommunicationLog()->vSetLevel(llAll);
    });
}

TLogFile* commsLog() {
    ensureLogsStarted();
    return TLogManager::pGetInstance()->pGetCommunicationLog();
}

TLogFile* softwareLog() {
    ensureLogsStarted();
    return TLogManager::pGetInstance()->pGetSoftwareLog();
}

TLogFile* packetsLog() {
    ensureLogsStarted();
    return TLogManager::pGetInstance()->pGetPacketsLog();
}

LogWatch::LogWatch(TLogFile* log) : m_log(log) {
    flush(); // everything queued before the watcher belongs to earlier tests
    m_file = m_log->sGetCurrentFileName();
    // The offset is the file size after the flush, so waitFor and flush only see text written
    // later.
    m_offset = read().size();
}

std::string LogWatch::read() {
    std::ifstream in(m_log->sGetCurrentFileName(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool LogWatch::waitFor(const std::string& text, int timeoutMs) {
    return kvtest::waitUntil(
        [&] {
            const std::string all = read();
            return all.size() > m_offset && all.find(text, m_offset) != std::string::npos;
        },
        std::chrono::milliseconds(timeoutMs));
}

std::string LogWatch::flush() {
    static std::atomic<int> counter{0};
    // The atomic counter makes every marker distinct, so rfind finds this call's marker and not
    // one left by an earlier flush.
    const std::string marker = "~~marker " + std::to_string(++counter) + "~~";
    m_log->vLogRaw(marker);
    waitFor(marker, 10000);
    std::string all = read();
    const size_t at = all.rfind(marker);
    const size_t from = std::min(m_offset, all.size());
    // Returns the text from the offset up to, but not including, the marker. If the marker is
    // missing or lies before the offset, it returns everything from the offset on. Clamping to the
    // file size covers a file shorter than the offset.
    return all.substr(from, at == std::string::npos || at < from ? std::string::npos : at - from);
}

} // namespace linktest
