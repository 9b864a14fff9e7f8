#pragma once
// The depth collector thread: while collecting is on, it reads a point from
// the active encoder once per encoder period and hands it to the depth
// storage (the survey's time/depth log) and to the depth view.
//
// Threads: the loop runs on its own thread from the tracker's construction
// to its destruction. vStartCollecting and vStopCollecting come from the GUI
// and tool threads (and from the loop itself after a failed read); the
// collecting flag and the period are atomics, changed together under the
// collector's mutex, which is never held while a progress message or the
// depth view waits for the GUI thread. Each round holds the encoder it reads
// (shared ownership), so the tracker may select another encoder meanwhile.
// Periods are measured on the monotonic 64-bit clock.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Clock.h"
#include "Platform/Mutex.h"
#include "Platform/Thread.h"

class IDepthStorage;
class TActiveEncoder;
class TDepthEncoder;
class TDepthPoint;
class TDepthViewPresenter;
class TLogFile;
class TProgressView;

class TDataCollector : public TThread {
public:
    /// The period until collecting first starts.
    static constexpr int32_t INITIAL_PERIOD_MS = 1000;
    /// How late a round may start after its period: the step in which a
    /// test clock lets the wait's time pass (the wait itself blocks until
    /// the round is due or the thread is terminated).
    static constexpr uint32_t POLL_MS = plat::IClock::WAIT_STEP_MS;
    /// The pause of a round without collecting.
    static constexpr uint32_t IDLE_MS = 5;

    /// storage, progress: not owned. The thread is started by the owner
    /// (Start) once the encoder and the presenter are set.
    TDataCollector(IDepthStorage& storage, TProgressView& progress);
    /// Stops the loop and waits for it (the loop disconnects the encoder).
    ~TDataCollector() override;

    /// The active encoder (not owned); set before Start.
    void vSetActiveEncoder(TActiveEncoder* encoder);
    /// The depth view (not owned, may be null); set before Start.
    void vSetDepthViewPresenter(TDepthViewPresenter* presenter);

    /// Takes the encoder's period and starts adding points; shows "Started
    /// adding data to time/depth log." when it was not collecting.
    void vStartCollecting();
    /// Stops adding points; shows "Stopped adding data to time/depth log."
    /// when it was collecting.
    void vStopCollecting();
    /// Collecting is on and there is an active encoder.
    bool bIsCollecting() const;
    /// Milliseconds between rounds.
    int32_t iGetPeriod() const;

    /// Reads one point now without storing it (the settings window's check
    /// after connecting); failures are shown as a round's would be.
    bool bReadPointNow();
    /// Reads a point from the active encoder's current encoder into point;
    /// false with the failure shown in the progress view.
    bool bReadPoint(TActiveEncoder& encoder, TDepthPoint& point);

protected:
    void Execute() override;

private:
    /// Reads into point; on failure fills messages with the progress lines
    /// that describe it, and shows nothing.
    bool bTryRead(TDepthEncoder& encoder, TDepthPoint& point, std::vector<std::string>& messages);
    void vCollectOnePoint(TActiveEncoder& active);
    void vShowMessages(const std::vector<std::string>& messages);
    void vLog(const std::string& text);

    TMutex m_mutex; ///< serialises start and stop; never held across a hand-over
    IDepthStorage& m_storage;
    std::atomic<TActiveEncoder*> m_encoder{nullptr};
    std::atomic<TDepthViewPresenter*> m_presenter{nullptr};
    TProgressView& m_progress;
    TLogFile* m_log;
    std::atomic<int32_t> m_period{INITIAL_PERIOD_MS};
    std::atomic<bool> m_collecting{false};
};
