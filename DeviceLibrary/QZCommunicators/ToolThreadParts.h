#pragma once
// What the program plugs into the tool thread when the controller builds
// it: the factory of the tool actions, the library's windows, the link to
// own, the tool poll's timer, the source of serial device arrival and
// removal and the session's idle timer. The program gives the real ones;
// tests give doubles.

#include <memory>

#include "DeviceLibrary/Kernel/ToolActionFactory.h"
#include "DeviceLibrary/Connections/ActiveConnection.h"
#include "DeviceLibrary/QZCommunicators/ToolWindows.h"
#include "Platform/Hardware/DeviceMonitor.h"
#include "Platform/SessionIdleTimer.h"
#include "Platform/Timer.h"

struct TToolThreadParts {
    /// Required.
    std::unique_ptr<IToolActionFactory> actions;
    /// None: the window commands report that they cannot be shown.
    std::shared_ptr<IToolWindows> windows;
    /// None: a new link on the communication log.
    std::unique_ptr<TActiveConnection> connection;
    /// The 100 ms tool poll (made on the GUI thread); none: no poll.
    std::unique_ptr<plat::ITimer> pollTimer;
    /// Serial devices arriving and leaving; none: no device events.
    std::unique_ptr<plat::IDeviceMonitor> deviceMonitor;
    /// Reset once per action run, from the tool thread; none: nothing is
    /// reset.
    std::shared_ptr<plat::ISessionIdleTimer> idleTimer;
};
