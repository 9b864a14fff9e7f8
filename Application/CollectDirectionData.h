#pragma once
// The collection worker of one check direction; the check run makes one per
// direction. It brings the tool to the direction, by moving the rig when the
// rig's link is connected or else by asking the operator in the
// set-orientation window, then takes measurements until the direction has
// its shots. For each shot it asks the tool thread to start a measurement,
// waits for the flip and the measurement, then for a station newer than the
// newest one before the shot; it includes that station in the direction and
// saves the check data file. A shot that brings no new station before its
// deadline is shown and measured again, a bounded number of times in a row,
// after which the direction is given up with a status line.
//
// Every wait is bounded. The waits for the tool to start and finish the
// measurement end at the measurement's own time limit plus a margin (the
// tool thread ends an overdue measurement only between its actions, and an
// action may hold it, such as the reconnect after the tool restarted); the
// direction is then given up with a status line, and the shots already
// taken stay in the check data file.
//
// Runs on its own thread. Everything that touches windows, actions or the
// check presenter's model is handed to the GUI thread and waited for; the
// station count is read under the collected data's lock. The creator starts
// it after construction and frees it once it has finished. Terminate() asks
// it to stop: it ends at its next stop check or step of a wait for the
// tool; only a measurement that has already ended still has its station
// (due within the station deadline) taken in. The end of the tool thread
// ends every wait. The destructor gives up at once (vAbandon), then joins
// the thread while serving hand-overs. Every wait goes through
// plat::clock().

#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "Platform/Thread.h"

class ICheckWindow;
class IGyroToolPresenter;
class TCalRigCommand;
class TCollectedData;
class TKolvexPresenter;
class TLogFile;
class TSettingsManager;

class TCollectDirectionData : public TThread {
public:
    /// How the worker ended.
    enum TOutcome {
        coRunning,
        /// The direction had its shots before the worker began.
        coAlreadyComplete,
        coComplete,
        /// The rig could not be moved or the operator cancelled the window.
        coPositionFailed,
        /// A stop request was seen.
        coStopped,
        /// Too many shots in a row brought no new station.
        coNoNewStation,
        /// The tool did not finish a measurement within its bound.
        coMeasurementUnfinished,
        /// The tool thread is gone, or an error outside a shot ended it.
        coFailed,
    };

    static constexpr uint32_t FLIP_DELAY_MS = 3000;
    static constexpr uint32_t FLIP_STEP_MS = 250;
    static constexpr uint32_t WAIT_STEP_MS = 500;
    /// From the end of the measurement until a new station must be there.
    static constexpr uint32_t STATION_DEADLINE_MS = 8000;
    /// The same for a tool that also returns its own processed results.
    static constexpr uint32_t PROCESSED_STATION_DEADLINE_MS = 20000;
    /// Shots in a row without a new station before the direction is given up.
    static constexpr int MAX_MISSED_SHOTS = 3;
    /// Added to the measurement's own time limit in the waits for the tool:
    /// the link work of the start (modem status, voltages, status packet)
    /// and a modem's long time-out, which the tool thread adds to the limit.
    static constexpr uint32_t MEASUREMENT_MARGIN_MS = 60000;
    /// The longest a stop request seen in a shot waits (a rig move aside):
    /// the station of a measurement that has ended, and the pause after it.
    static constexpr uint32_t STOP_LATENCY_MS = PROCESSED_STATION_DEADLINE_MS + 2 * WAIT_STEP_MS;
    /// The time noted before the shot when the data hold no station.
    static constexpr int32_t NO_STATION = std::numeric_limits<int32_t>::min();

    static constexpr const char* ALREADY_COLLECTED = "Data already collected. Moving to next position.";
    static constexpr const char* POSITION_FAILED = "Unable to set tool position correctly.";
    static constexpr const char* NOT_ADDED = "Measurement Not Added!";
    static constexpr const char* NO_NEW_STATION = "No new station";
    static constexpr const char* STOPPED = "Stopped collecting data.";
    /// Shown, with " direction <name> left incomplete.", when the tool did
    /// not finish a measurement within its bound.
    static constexpr const char* MEASUREMENT_UNFINISHED = "Measurement did not finish:";
    /// The same when the tool thread has ended.
    static constexpr const char* TOOL_THREAD_ENDED = "The tool thread has ended:";

    /// The window outlives the worker. The thread is not started.
    TCollectDirectionData(const std::string& name, ICheckWindow& window);
    ~TCollectDirectionData() override;

    const std::string& name() const { return m_name; }
    TOutcome outcome() const { return m_outcome.load(); }
    /// Shots that included a station.
    int iStationsAdded() const { return m_added.load(); }
    /// Asks the worker to end at once, also from the wait for a station
    /// still due (a plain stop request lets that station arrive).
    void vAbandon();

    /// The newest north-seeking station's time in the collected data, read
    /// under its lock; NO_STATION when there is none.
    static int32_t iNewestStationTime(TCollectedData& data);
    /// How long a shot waits for the tool to start and finish its
    /// measurement, counted from the end of the flip delay: the start's
    /// optimal-bin wait, the station time-out (rest time, measurement time
    /// and 10 s; the tool thread's own limit is the last two, plus a
    /// modem's long time-out) and the margin.
    static int64_t iMeasurementBoundMs(const TSettingsManager& settings);

protected:
    void Execute() override;

private:
    void vRun();
    bool bSetPosition(TCalRigCommand& command);
    bool bMoveRig(TCalRigCommand& command);
    bool bSetByHand(TCalRigCommand& command);
    /// True (after the two status lines) when the worker was asked to stop.
    bool bStopCheck(const std::string& activity);
    /// How a wait ended.
    enum TWaitEnd { weDone, weDeadline, weStopped, weToolThreadEnded };

    /// One shot; false when the direction is to be given up.
    bool bTakeMeasurement();
    bool bStartMeasurement();
    /// Sleeps in steps while the condition holds, until the deadline
    /// (plat::clock() ms; none when negative). A stop request ends it when
    /// endsOnStop, the tool thread's end always; abandoning the worker ends
    /// it with the silent abort naming the wait.
    TWaitEnd eWaitWhile(const std::function<bool()>& condition, uint32_t stepMs, int64_t deadlineMs,
                        bool endsOnStop, const char* abortText);
    /// True when the wait ended as it should; otherwise shows why the
    /// direction ends here (activity: what a stop broke off) and sets the
    /// outcome.
    bool bWaitedFor(TWaitEnd end, const std::string& activity);
    /// The controller's tool thread is there and not ending (asked on the
    /// GUI thread, where it is freed).
    bool bToolThreadRunning();
    /// Saves the check data file after a shot; a failure is logged here
    /// and raised on to be shown with the shot.
    void vSaveCheckFile(TKolvexPresenter& check);
    void vShow(const std::string& text);
    void vLogError(const std::string& text, int line);

    std::string m_name;
    ICheckWindow& m_window;
    IGyroToolPresenter& m_controller;
    TLogFile* m_log; ///< the software log (not owned)
    std::atomic<TOutcome> m_outcome{coRunning};
    std::atomic<bool> m_abandoned{false};
    std::atomic<int> m_added{0};
    int m_missedShots = 0;
};
