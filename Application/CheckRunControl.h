#pragma once
// The check run as the main window drives it: "Run Measurements" starts the
// walk over the directions (one collection worker per direction, then the
// end-of-run outputs) and a second click asks it to stop after the current
// measurement. The main window makes one through the factory it is given,
// owns it, and follows its end to refresh the button and to close when a
// close was asked for during the run.
//
// GUI thread only. vStart may return while the run goes on (the run is
// then driven from the event loop) or when it has ended; either way the
// end is reported through the handler, after the outputs are written.

#include <functional>

class ICheckRun {
public:
    virtual ~ICheckRun() = default;
    /// Starts a run; nothing while one is going.
    virtual void vStart() = 0;
    /// Asks the run going on to stop after the current measurement.
    virtual void vRequestStop() = 0;
    virtual bool bIsRunning() const = 0;
    /// Called whenever a run has ended and its outputs are written.
    virtual void vSetOnEnded(std::function<void()> onEnded) = 0;
    /// For a window going away during a run: asks for the stop and waits,
    /// bounded and serving events and hand-overs, until the run has ended;
    /// true when it has.
    virtual bool bStopAndWait() = 0;
};
