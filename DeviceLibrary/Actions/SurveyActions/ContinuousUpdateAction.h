#pragma once
// Between measurements of a tool that takes continuous gyro updates: asks the
// tool for one, stores it as a continuous station of the collected data and
// writes the resulting attitude and depth into the live compass station. It
// insists on depth tracking unless the operator agreed to go without it or
// the controller switched the check off. Runs on the tool thread.
//
// The two process-wide flags: "ignore depth tracking" (the controller's,
// IToolServices::depthTrackingIgnored) and "ask about missing depth"
// (here; cleared when the operator declines, after which continuous updates
// are skipped and the timed updates stay off until the program restarts).

#include <cstdint>

#include "DeviceLibrary/Kernel/CommAction.h"

class IToolServices;
class TCollectedData;
class TContGyroUpdatePacket;
class TDepthTracker;
class TTestingSettings;

class TContinuousUpdateAction : public IQZToolCommAction {
public:
    /// Longest wait for the computer's clock to pass the update's time (the
    /// tool's clock was set to it at the survey start); a tool clock further
    /// ahead is reported and the update stored anyway.
    static constexpr uint32_t MAX_CLOCK_WAIT_MS = 5000;
    static constexpr uint32_t CLOCK_WAIT_STEP_MS = 10;

    /// None is owned; all outlive the action.
    TContinuousUpdateAction(std::shared_ptr<ICommunicator> comm, TProgressView* view,
                            IToolServices& controller, TQZTool* tool);
    TContinuousUpdateAction(const TContinuousUpdateAction& other);
    ~TContinuousUpdateAction() override;

    void vExecute() override;
    /// Refused outside a survey, before the first north-seeking station (with
    /// a text) and while measuring.
    bool bCanExecute(TQZTool* tool, TProgressView* view) override;
    ICommAction* pClone() const override;

    /// True when depth tracking runs or the check is switched off; may start
    /// tracking (then false: the next update proceeds).
    bool bCheckDepthTracking();
    /// The operator's consent to go on without depth (asked until declined).
    bool bAskContinueWithoutDepth();
    bool bGetUpdate(TContGyroUpdatePacket& packet);
    /// Stores the update as a continuous station; returns its time.
    int32_t vAddToSurveyData(const TContGyroUpdatePacket& packet);
    void vUpdateCompass(int32_t time);

    /// Restores the program-start state of the question (tests).
    static void vResetAskAboutMissingDepth();

private:
    int m_tries = 3;
    IToolServices& m_controller;
};
