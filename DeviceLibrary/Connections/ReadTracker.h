#pragma once
// The deadlines of one read that waits for the tool: an overall one and one
// between bytes, checked with the cancel flag before every byte. Ends with
// the read's scope and then tells the connection statistics whether the read
// completed. Belongs to the thread that runs the read.

#include <cstdint>
#include <string>

class TConnectionState;
class TLogFile;

class TReadTracker {
public:
    TReadTracker(TConnectionState* state, uint32_t overallMs, uint32_t interByteMs);
    ~TReadTracker();
    TReadTracker(const TReadTracker&) = delete;
    TReadTracker& operator=(const TReadTracker&) = delete;

    /// Communication log for the timing lines (none: lines skipped).
    void vSetLog(TLogFile* log) { m_pLog = log; }
    void vStart();
    void vByteReceived();
    void vComplete() { m_bCompleted = true; }
    /// Raises EConnCancelOverride, ENoResponse, ERxTimedOut or
    /// ERxTooLongBetweenBytes; returns when the read may go on.
    void vCheck(bool cancelled);
    /// "Last: a, Next: b, Start: c, End: d".
    std::string sGetTimes() const;

private:
    TConnectionState* m_pState; ///< not owned
    TLogFile* m_pLog = nullptr; ///< not owned
    bool m_bCompleted = false;
    uint32_t m_interByteMs;
    uint32_t m_overallMs;
    uint32_t m_lastByteTick = 0;
    uint32_t m_nextByteTick = 0;
    uint32_t m_startTick = 0;
    uint32_t m_endTick = 0;
    bool m_bHaveByte = false;
};
