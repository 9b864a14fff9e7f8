#pragma once
// A log file with its own queue and writer thread. Producers on any thread
// only queue a line and return; the writer formats each line and appends it
// to the file, rolling over to "name(1).ext", "name(2).ext", ... when the file
// has grown past the maximum size. An idle writer sleeps on its queue until a
// line is queued or the log is stopped.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <string>

#include "DeviceLibrary/Logging/LogFileLine.h"
#include "Platform/Mutex.h"
#include "Platform/Thread.h"

class TLogFile : public TThread {
public:
    static constexpr int32_t DEFAULT_MAX_FILE_SIZE = 10000000;
    /// More waiting lines than this after a pop discard the whole queue; the
    /// file then gets the overflow marker with the number of lines dropped.
    static constexpr size_t MAX_WAITING_LINES = 1000;
    /// "====== LOG OVERFLOW: <n> LINES DROPPED ======" and CR LF.
    static std::string sOverflowMarker(size_t dropped);
    /// How long a terminated writer goes on writing lines still queued. A
    /// full backlog (about 1,000 lines) takes well under a second even on a
    /// busy machine; the bound only stops a stalled file system from holding
    /// up the shutdown.
    static constexpr int DRAIN_LIMIT_MS = 5000;

    /// Suspended: nothing is written until vOpen; lines may be queued already.
    TLogFile();
    /// Stops the writer (after draining the queue) and waits for it.
    ~TLogFile() override;

    /// Sets the file (full path) and starts the writer thread. Once per object.
    void vOpen(const std::string& path);
    /// Asks the writer to stop and wakes it; it writes what is queued first.
    void Terminate() override;

    void vLogError(const std::string& text, const std::string& sourceFile, int32_t sourceLine);
    void vLogWarning(const std::string& text, const std::string& sourceFile, int32_t sourceLine);
    void vLogInfo(const std::string& text, const std::string& sourceFile, int32_t sourceLine);
    void vLogVerbose(const std::string& text, const std::string& sourceFile, int32_t sourceLine);
    void vLogDebug(const std::string& text, const std::string& sourceFile, int32_t sourceLine);
    void vLogAll(const std::string& text, const std::string& sourceFile, int32_t sourceLine);
    /// Queues the text alone (packet dumps, file headers), whatever the level.
    void vLogRaw(const std::string& text);
    /// Queues a line labelled with the method that moved the traffic, whatever the level.
    void vLogLabelled(const std::string& text, const std::string& label);

    /// Writes the disabled marker (once); lines made from then on are dropped.
    void vDisable();
    /// Writes the enabled marker (once) and writes lines again.
    void vEnable();
    /// Changes the level (7 and more are ignored), with a Warning line about it.
    void vSetLevel(TLogLevel level);
    /// The level minus 1: the index in the list "Warning", "Information", "Verbose", "Debug", "All".
    int iGetLevel();
    /// Folder of the current file, with its trailing delimiter.
    std::string sGetFolder();

    /// The file the next line goes to.
    std::string sGetCurrentFileName();
    /// Lines waiting in the queue.
    size_t iQueuedLines();
    /// Waits, at most limitMs of real time, until the writer has started
    /// and every line queued so far is in the file. False when the log was
    /// never opened or the limit passed first.
    bool bWaitWritten(int limitMs);
    /// Maximum file size before rolling over (tests use small sizes).
    void vSetMaxFileSize(int32_t bytes) { m_maxFileSize.store(bytes); }
    /// How often the idle writer has woken up (for tests: an idle log must
    /// not spin).
    uint64_t idleWakeups() const { return m_idleWakeups.load(); }

protected:
    void Execute() override;

private:
    void vQueue(const TLogFileLine& line);
    bool bLevelAllows(TLogLevel kind);
    /// Writes the oldest queued line (unless empty or disabled) and pops it;
    /// false when the queue was empty.
    bool bHandleOldestLine();
    /// Appends text to the current file after the roll-over check; false when
    /// the file could not be written (the text is dropped).
    bool bDirectAppend(const std::string& text);

    std::string m_sBasePath;
    std::string m_sExtension;
    std::string m_sCurrentFileName;
    TMutex m_fileMutex; ///< guards the three names above
    std::deque<TLogFileLine> m_queue;
    TMutex m_queueMutex;
    std::condition_variable_any m_queueChanged; ///< a line queued, or the stop
    std::atomic<uint64_t> m_idleWakeups{0};
    std::atomic<bool> m_writing{false}; ///< the writer has started its file
    TMutex m_settingsMutex;             ///< guards the level and the disabled flag
    TLogLevel m_level = llInfo;
    std::atomic<int32_t> m_maxFileSize{DEFAULT_MAX_FILE_SIZE};
    bool m_bDisabled = false;
};
