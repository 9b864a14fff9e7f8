#pragma once
// The desktop session's idle timer: after a while without keyboard or mouse
// the session blanks the screen and may suspend the machine. The tool
// operations reset it each time one runs, so a long check on the rig is not
// cut short by a sleeping computer. Each implementation says which threads
// may reset it.

namespace plat {

class ISessionIdleTimer {
public:
    virtual ~ISessionIdleTimer() = default;
    /// Starts the session's idle time again, as a keystroke would. Returns
    /// quickly and never throws; where the session has no such timer,
    /// nothing happens.
    virtual void reset() = 0;
};

} // namespace plat
