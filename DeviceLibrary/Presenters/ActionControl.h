#pragma once
// An operator command as the presenters drive it (one action of a window's
// action list): its caption, whether it is enabled, a small integer tag in
// which a start/stop command keeps which of the two executing it does next
// (0 starts, 1 stops), and the handler that runs when the operator
// executes it. The Qt windows hand over QAction adapters
// (DeviceLibrary/Forms/QtActionControl); tests use recording doubles.
// GUI thread only.

#include <functional>
#include <string>

#include "Platform/Controls.h"

class IActionControl : public plat::IEnableable {
public:
    using THandler = std::function<void()>;

    virtual void setCaption(const std::string& caption) = 0;
    virtual std::string caption() const = 0;
    virtual void setTag(int tag) = 0;
    virtual int tag() const = 0;
    /// Replaces the handler; an empty one leaves the command without.
    virtual void setHandler(THandler handler) = 0;
    /// Executes the command as the operator would: the handler runs only
    /// while the command is enabled.
    virtual void trigger() = 0;
};
