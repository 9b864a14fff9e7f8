#pragma once
// Shared helpers of the link tests: the process's day logs started once in a
// scratch folder, and a watcher that reads what a log has written since it
// was made.

#include <string>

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

} // namespace linktest
