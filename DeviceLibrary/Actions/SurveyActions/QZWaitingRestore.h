#pragma once
// Scope guard of the tool's waiting flags: it sets one flag (what the tool
// thread now waits for: an update, the last gyro data, a measurement start
// or stop, a survey stop) and clears all five when it goes out of scope, on
// every way out. The views show the waiting states from these flags. Lives
// on the thread that runs the action.

#include "DeviceLibrary/ToolState/QZWaitingState.h"

class TQZWaitingRestore {
public:
    /// Sets the flag of that kind (the others cleared). tool is not owned
    /// and outlives the guard.
    TQZWaitingRestore(TQZWaitingState& tool, TQZWaitKind kind);
    /// Clears the five waiting flags.
    ~TQZWaitingRestore();
    TQZWaitingRestore(const TQZWaitingRestore&) = delete;
    TQZWaitingRestore& operator=(const TQZWaitingRestore&) = delete;

private:
    TQZWaitingState& m_tool;
};
