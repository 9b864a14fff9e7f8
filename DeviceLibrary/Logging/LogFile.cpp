#include "DeviceLibrary/Logging/LogFile.h"

#include <chrono>
#include <mutex>
#include <optional>
#include <thread>

#include "DeviceLibrary/Logging/LogPathLock.h"
#include "DeviceLibrary/Support/MXLock.h"
#include "Platform/Paths.h"
#include "Platform/Text.h"

TLogFile::TLogFile() {
    TLogPathLock::vTouchRegistry();
}

TLogFile::~TLogFile() {
    // The writer must be gone before the queue and the mutexes it uses.
    Terminate();
    WaitFor();
}

void TLogFile::vOpen(const std::string& path) {
    if (Started())
        return;
    {
        TMXLock lock(m_fileMutex);
        m_sExtension = plat::path::extractFileExt(path);
        m_sBasePath = path.substr(0, path.size() - m_sExtension.size());
        m_sCurrentFileName = m_sBasePath + m_sExtension;
    }
    Start();
}

// ---------------------------------------------------------------- producers

void TLogFile::vQueue(const TLogFileLine& line) {
    // Whether a line is written is decided when it is made: a dialogue that
    // switches the log off for a while keeps exactly its own lines out, even
    // when the writer is behind.
    {
        TMXLock lock(m_settingsMutex);
        if (m_bDisabled)
            return;
    }
    {
        TMXLock lock(m_queueMutex);
        m_queue.push_back(line);
    }
    m_queueChanged.notify_one();
}

bool TLogFile::bLevelAllows(TLogLevel kind) {
    return locked(m_settingsMutex, [&] { return m_level >= kind; });
}

void TLogFile::vLogError(const std::string& text, const std::string& sourceFile, int32_t sourceLine) {
    vQueue(TLogFileLine(text, sourceFile, llError, sourceLine));
}

void TLogFile::vLogWarning(const std::string& text, const std::string& sourceFile, int32_t sourceLine) {
    if (bLevelAllows(llWarning))
        vQueue(TLogFileLine(text, sourceFile, llWarning, sourceLine));
}

void TLogFile::vLogInfo(const std::string& text, const std::string& sourceFile, int32_t sourceLine) {
    if (bLevelAllows(llInfo))
        vQueue(TLogFileLine(text, sourceFile, llInfo, sourceLine));
}

void TLogFile::vLogVerbose(const std::string& text, const std::string& sourceFile, int32_t sourceLine) {
    if (bLevelAllows(llVerbose))
        vQueue(TLogFileLine(text, sourceFile, llVerbose, sourceLine));
}

void TLogFile::vLogDebug(const std::string& text, const std::string& sourceFile, int32_t sourceLine) {
    if (bLevelAllows(llDebug))
        vQueue(TLogFileLine(text, sourceFile, llDebug, sourceLine));
}

void TLogFile::vLogAll(const std::string& text, const std::string& sourceFile, int32_t sourceLine) {
    if (bLevelAllows(llAll))
        vQueue(TLogFileLine(text, sourceFile, llAll, sourceLine));
}

void TLogFile::vLogRaw(const std::string& text) {
    vQueue(TLogFileLine(text));
}

void TLogFile::vLogLabelled(const std::string& text, const std::string& label) {
    vQueue(TLogFileLine(text, label));
}

// ----------------------------------------------------------------- settings

void TLogFile::vDisable() {
    TMXLock lock(m_settingsMutex);
    if (!m_bDisabled)
        bDirectAppend("====== LOGGING DISABLED ======\r\n");
    m_bDisabled = true;
}

void TLogFile::vEnable() {
    TMXLock lock(m_settingsMutex);
    if (m_bDisabled)
        bDirectAppend("====== LOGGING  ENABLED ======\r\n");
    m_bDisabled = false;
}

void TLogFile::vSetLevel(TLogLevel level) {
    TMXLock lock(m_settingsMutex);
    if (level >= llEmpty)
        return;
    // Judged by the old level: the settings mutex is re-entrant for us.
    vLogWarning("Log Level Changed: " + sLogLevelTag(level), "LogFile", 279);
    m_level = level;
}

int TLogFile::iGetLevel() {
    return locked(m_settingsMutex, [&] { return static_cast<int>(m_level) - 1; });
}

std::string TLogFile::sGetFolder() {
    return plat::path::extractFilePath(sGetCurrentFileName());
}

std::string TLogFile::sGetCurrentFileName() {
    return locked(m_fileMutex, [&] { return m_sCurrentFileName; });
}

size_t TLogFile::iQueuedLines() {
    return locked(m_queueMutex, [&] { return m_queue.size(); });
}

bool TLogFile::bWaitWritten(int limitMs) {
    if (!Started())
        return false;
    // A line leaves the queue only once it has been written.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (!(m_writing.load() && iQueuedLines() == 0)) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// ------------------------------------------------------------------- writer

void TLogFile::Terminate() {
    TThread::Terminate();
    // Taking the queue mutex once orders the flag before the wake-up: a
    // writer about to sleep either sees the flag or gets the notification.
    { TMXLock lock(m_queueMutex); }
    m_queueChanged.notify_all();
}

void TLogFile::Execute() {
    bDirectAppend("+\r\n");
    m_writing.store(true);
    while (!Terminated()) {
        if (bHandleOldestLine())
            continue;
        std::unique_lock<TMutex> lock(m_queueMutex);
        m_queueChanged.wait(lock, [this] { return Terminated() || !m_queue.empty(); });
        ++m_idleWakeups;
    }
    // Lines queued before the stop are still written, within a bound so a
    // stuck file system cannot hold up the shutdown.
    const auto drainEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(DRAIN_LIMIT_MS);
    while (std::chrono::steady_clock::now() < drainEnd && bHandleOldestLine()) {
    }
    // No line break: the next run's "+" line starts right after it.
    bDirectAppend("-");
}

bool TLogFile::bHandleOldestLine() {
    std::optional<TLogFileLine> line;
    {
        TMXLock lock(m_queueMutex);
        if (m_queue.empty())
            return false;
        line = m_queue.front();
    }
    if (sGetCurrentFileName().empty())
        return false;
    if (!line->sText.empty())
        bDirectAppend(line->sFormat());
    size_t dropped = 0;
    {
        TMXLock lock(m_queueMutex);
        m_queue.pop_front();
        // A backlog that has outgrown the limit is dropped as a whole.
        if (m_queue.size() > MAX_WAITING_LINES) {
            dropped = m_queue.size();
            m_queue.clear();
        }
    }
    // The file says where lines are missing.
    if (dropped > 0)
        bDirectAppend(sOverflowMarker(dropped));
    return true;
}

std::string TLogFile::sOverflowMarker(size_t dropped) {
    return "====== LOG OVERFLOW: " + plat::intToStr(static_cast<int64_t>(dropped)) +
           " LINES DROPPED ======\r\n";
}

bool TLogFile::bDirectAppend(const std::string& text) {
    TMXLock lock(m_fileMutex);
    if (m_sCurrentFileName.empty())
        return false;

    // Roll-over: the first numbered name that is not too large or does not
    // exist yet, searched again from 1 whenever the current file is too large.
    const int64_t maxSize = m_maxFileSize.load();
    int n = 0;
    bool exists = false;
    while ((exists = plat::fileExists(m_sCurrentFileName))) {
        const int64_t size = plat::fileSize(m_sCurrentFileName);
        if (size < 0) {
            // Unreadable size: count the file as not too large.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            break;
        }
        if (size <= maxSize)
            break;
        ++n;
        m_sCurrentFileName = m_sBasePath + "(" + plat::intToStr(n) + ")" + m_sExtension;
    }

    const std::string file = m_sCurrentFileName;
    TLogPathLock pathLock(file);
    if (!exists) {
        const std::string folder = plat::path::extractFilePath(file);
        if (!folder.empty())
            plat::forceDirectories(folder);
    }
    return plat::appendFile(file, text);
}
