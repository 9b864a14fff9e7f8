#pragma once
// The check run behind the main window's "Run Measurements" button. A run
// walks the directions list from the top: it selects each direction and has
// one collection worker take its shots, then asks the tool to stop the
// survey and writes the check data file and the CSV report. vRequestStop
// (the button's second click) asks the run to stop: the worker breaks off
// the shot under way (a measurement that has already ended still has its
// station taken in), the walk ends after that direction, and the outputs
// are still written.
//
// The walk is driven from the GUI thread's event loop, so the window stays
// alive and its button, timer and close are served while a worker runs;
// vStart returns at once. A worker's end queues the next step at once and a
// stop request terminates the worker at once; a slow poll stands behind
// both, and a quick one times the pause before the survey stop. Whatever
// happens while the outputs are written, the run ends not running. Only the
// GUI thread touches the run. The window and its presenters outlive the
// run; a run freed while going abandons its worker (without waiting for its
// shot) and writes nothing more, so a window going away during a run calls
// bStopAndWait first.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "Application/CheckRunControl.h"

class ICheckWindow;
class QTimer;
class TCollectDirectionData;

class TCheckRun : public ICheckRun {
public:
    /// The poll while a worker runs (its end is acted on at once).
    static constexpr int POLL_INTERVAL_MS = 250;
    /// The poll of the pause before the survey stop.
    static constexpr int PAUSE_POLL_MS = 10;
    /// Between the end of the walk and the survey stop.
    static constexpr uint32_t FINISH_PAUSE_MS = 100;

    /// The window outlives the run.
    explicit TCheckRun(ICheckWindow& window);
    ~TCheckRun() override;
    TCheckRun(const TCheckRun&) = delete;
    TCheckRun& operator=(const TCheckRun&) = delete;

    /// Starts a run; nothing while one is going.
    void vStart() override;
    /// Asks a running run to stop (the window shows why).
    void vRequestStop() override;

    bool bIsRunning() const override { return m_running; }
    bool bIsStopRequested() const { return m_stopRequested; }
    /// The direction whose worker is running (empty when none).
    std::string sGetCurrentDirection() const;

    /// Waits on the GUI thread until the run has ended, at most limitMs
    /// (plat::clock()), processing events and serving hand-overs meanwhile;
    /// true when it has ended. Called from a nested event loop below the
    /// run's own poll, it cannot see the end and gives up at the limit.
    bool bWaitForEnd(int64_t limitMs);
    /// A limit for bWaitForEnd after a stop request: a rig move under way,
    /// or the wait for the station of a measurement that has ended, with
    /// margin.
    int64_t iStopWaitLimitMs() const;

    /// vRequestStop, then bWaitForEnd with iStopWaitLimitMs.
    bool bStopAndWait() override;

    /// Called on the GUI thread whenever a run has ended (after the
    /// outputs and the window's refresh).
    void vSetOnEnded(std::function<void()> onEnded) override { m_onEnded = std::move(onEnded); }

private:
    enum TStage { stIdle, stWalking, stPausing, stFinishing };

    void vPoll();
    void vPollStep();
    /// Starts the worker of direction m_index, or ends the walk.
    void vBeginDirection();
    void vEndWalk();
    void vFinish();
    void vStopSurvey();
    void vWriteOutputs();
    /// Logs "Unable to write the <what> <path>: <message>" and shows it
    /// (the lines, then a message box); message is what the failure adds
    /// to that (a write's reason, or an exception's text).
    void vOutputFailed(const std::string& what, const std::string& path, const std::string& message);
    /// The walk's exception: shown and logged; the outputs follow.
    void vWalkFailed(const std::exception_ptr& failure);
    void vShow(const std::string& text);

    ICheckWindow& m_window;
    std::unique_ptr<QTimer> m_pollTimer;
    std::unique_ptr<TCollectDirectionData> m_worker;
    std::function<void()> m_onEnded;
    TStage m_stage = stIdle;
    int m_index = 0;
    int64_t m_pauseEnd = 0;
    bool m_running = false;
    bool m_stopRequested = false;
    bool m_inPoll = false;
};
