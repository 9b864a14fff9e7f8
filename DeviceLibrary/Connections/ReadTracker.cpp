/*
 * Times one read against an overall limit and a limit between bytes. The constructor starts the
 * clock and sets the state's deadline. The reader calls vByteReceived for each byte, vCheck before
 * each wait and vComplete on success. The destructor reports the outcome to the state, so a read
 * left by an exception counts as failed.
 */
#include "DeviceLibrary/Connections/ReadTracker.h"

#include "DeviceLibrary/Connections/ConnExceptions.h"
#include "DeviceLibrary/Connections/ConnectionState.h"
#include "DeviceLibrary/Logging/LogFile.h"
#include "Platform/Clock.h"

TReadTracker::TReadTracker(TConnectionState* state, uint32_t overallMs, uint32_t interByteMs)
    : m_pState(state), m_interByteMs(interByteMs), m_overallMs(overallMs) {
    vStart();
}

TReadTracker::~TReadTracker() {
    if (!m_pState)
        return;
    // Without vComplete the read counts as a failure, including when vCheck threw.
    if (m_bCompleted)
        m_pState->vReadSucceeded();
    else
        m_pState->vReadFailed();
}

void TReadTracker::vStart() {
    m_bCompleted = false;
    m_bHaveByte = false;
    m_lastByteTick = 0;
    m_nextByteTick = 0;
    m_startTick = plat::GetTickCount();
    m_endTick = m_startTick + m_overallMs;
    if (m_pState)
        m_pState->vSetDeadline(plat::GetTickCount() + m_overallMs);
}

void TReadTracker::vByteReceived() {
    m_lastByteTick = plat::GetTickCount();
    m_nextByteTick = m_lastByteTick + m_interByteMs;
    m_bHaveByte = true;
}

void TReadTracker::vCheck(bool cancelled) {
    // Cancellation is checked before either time limit.
    if (cancelled)
        throw EConnCancelOverride();
    const uint32_t now = plat::GetTickCount();
    // Elapsed times, not tick sums: a read across the counter's wrap is
    // judged the same as any other.
    const uint32_t sinceStart = now - m_startTick;
    // With a 2000 ms limit and start tick 1000, tick 3001 gives sinceStart 2001. That raises
    // ENoResponse(2001) if no byte came, else ERxTimedOut.
    if (sinceStart > m_overallMs) {
        if (!m_bHaveByte) {
            if (m_pLog)
                m_pLog->vLogError("No response: " + sGetTimes(), __FILE__, __LINE__);
            throw ENoResponse(static_cast<int32_t>(sinceStart));
        }
        if (m_pLog)
            m_pLog->vLogError("Incomplete Read: " + sGetTimes(), __FILE__, __LINE__);
        throw ERxTimedOut("Did Not Finish Read - " + sGetTimes(), static_cast<int32_t>(sinceStart));
    }
    if (m_bHaveByte) {
        // The gap is measured only once a byte has arrived; the wait for the first byte is bounded
        // by the overall limit alone.
        const uint32_t sinceByte = now - m_lastByteTick;
        if (sinceByte > m_interByteMs) {
            if (m_pLog)
                m_pLog->vLogError("Too Long Between Bytes: " + sGetTimes(), __FILE__, __LINE__);
            throw ERxTooLongBetweenBytes(static_cast<int32_t>(sinceByte));
        }
    }
}

std::string TReadTracker::sGetTimes() const {
    return "Last: " + std::to_string(m_lastByteTick) + ", Next: " + std::to_string(m_nextByteTick) +
           ", Start: " + std::to_string(m_startTick) + ", End: " + std::to_string(m_endTick);
}
