#pragma once
// What the tool actions and the tool thread reach through the controller:
// the objects every tool operation works on and the controller's event
// queue. The controller (IGyroToolPresenter) implements it and hands itself
// on wherever an action or the tool thread takes "the controller"; a test
// can hand in a plain struct instead. The objects are the controller's, not
// owned by the caller, and live as long as it does; each guards itself, so
// any thread may reach them.

#include <cstdint>

class TCollectedData;
class TDepthTracker;
class TProgressView;
class TQZPresenter;
class TQZThreadPresenter;
class TQZTool;
class TSettingsManager;

/// An event code of the controller's queue.
using TPRESENTER_ACTION = int16_t;
/// The tool state or the survey data changed: refresh the views.
inline constexpr TPRESENTER_ACTION PA_UPDATE_VIEWS = 2;
/// The survey settings are not valid.
inline constexpr TPRESENTER_ACTION PA_INVALID_SETTINGS = 3;

class IToolServices {
public:
    virtual ~IToolServices() = default;

    virtual TProgressView& progressView() const = 0;
    virtual TSettingsManager& settingsManager() const = 0;
    virtual TCollectedData& collectedData() const = 0;
    virtual TQZTool& tool() const = 0;
    virtual TDepthTracker& depthTracker() const = 0;
    /// The tool-menu presenter.
    virtual TQZPresenter& toolMenuPresenter() const = 0;
    /// The tool thread; null once the controller has exited.
    virtual TQZThreadPresenter* pGetToolThread() const = 0;

    /// Queues an event code (any thread).
    virtual void vPostAction(TPRESENTER_ACTION code) = 0;
    /// Switches the continuous update's depth-tracking check off for good.
    virtual void vIgnoreDepthTracking() = 0;
    /// Whether that check is switched off.
    virtual bool depthTrackingIgnored() const = 0;
};
