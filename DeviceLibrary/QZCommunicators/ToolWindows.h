#pragma once
// The device library's windows as the tool operations open them: the modal
// connection-options and auto-connect windows, the long-progress window of
// an operation (the survey start), and the status window the tool thread
// keeps while it runs. The Qt forms implement this; the tool
// operations call it on the GUI thread only (they hand the call over and
// wait), so an implementation may build and show widgets directly.

#include <cstdint>
#include <memory>
#include <string>

#include "DeviceLibrary/Kernel/LongProgress.h"

class TConnectionManager;
class TLongProgress;
class TQZToolThread;

/// The auto-connect window's port text that keeps the link as it is (the
/// kind and port the connection-options window or an earlier connect left).
inline constexpr const char* AUTO_CONNECT_KEEP_LINK = "-1";

/// A window kept open by its holder; freeing the handle releases the window
/// (a deferred free on the GUI thread, safe from any thread).
class IToolWindowHandle {
public:
    virtual ~IToolWindowHandle() = default;
};

class IToolWindows {
public:
    virtual ~IToolWindows() = default;
    /// Shows the connection-options window modally. The window reads the
    /// manager's power flags when it opens and sets them when the operator
    /// updates the power; returns the command chosen
    /// (TConnectionManager::TConnectionCommand).
    virtual int16_t iShowConnectionOptions(TConnectionManager& manager) = 0;
    /// Shows the auto-connect window modally until it closes; it connects to
    /// the manager's tool. portText: AUTO_CONNECT_KEEP_LINK keeps the current
    /// link, an empty text switches to the USB link, any other text to that
    /// serial port ("COM7").
    virtual void vShowAutoConnect(TConnectionManager& manager, const std::string& portText) = 0;
    /// Shows the long-progress window of the operation modally; its first
    /// showing runs the operation, and the call returns once the window has
    /// closed, with the result it closed with (TLongProgress::TModalResult).
    /// Windows that cannot show one run nothing and answer mrCancel.
    virtual int iShowLongProgress(TLongProgress& operation);
    /// The status window of the tool thread (null: none).
    virtual std::unique_ptr<IToolWindowHandle> pCreateStatusDisplay(TQZToolThread& toolThread) = 0;
};

inline int IToolWindows::iShowLongProgress(TLongProgress&) {
    return TLongProgress::mrCancel;
}
