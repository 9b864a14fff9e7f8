#pragma once
// The check run as the main window drives it: "Run Measurements" starts the
// walk over the directions (one collection worker per direction, then the
// end-of-run outputs), a second click asks it to stop after the current
// measurement, and "Export Raw Data" writes the raw exports of the check.
// The main window makes one through the factory it is given and owns it.
//
// GUI thread only. vRun() returns when the run has ended and its outputs
// are written; meanwhile it keeps the window alive by serving its events
// (so the stop request, a close of the window and the refresh timer are
// seen).

class ICheckRun {
public:
    virtual ~ICheckRun() = default;
    /// Walks the directions and writes the outputs.
    virtual void vRun() = 0;
    /// Asks the run going on to stop after the current measurement.
    virtual void vRequestStop() = 0;
    virtual bool bIsRunning() const = 0;
    /// Writes the raw packet and processed exports of the collected data.
    virtual void vExportRawData() = 0;
};
