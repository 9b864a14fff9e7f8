#pragma once
// The flip-plane update of the tool: a tool action that writes the two
// flip-plane angles of the survey's measurement settings into the tool over
// the terminal command channel ("w", then each angle as five characters
// that the tool echoes, then four carriage returns that leave the remaining
// prompts at their defaults).
//
// Angles are tenths of a degree from 0 to 1800; an angle outside that range
// is never sent. Each echo is compared with what was sent: a mismatch stops
// the update (no further angle is sent, the prompts are still left) and is
// reported as a failure instead of "updated".
//
// Made on the GUI thread and run on the tool thread. The measurement
// settings, the progress view and the tool are the controller's and outlive
// every action.

#include <cstdint>
#include <memory>
#include <string>

#include "DeviceLibrary/Kernel/CommAction.h"

class IGyroToolPresenter;
class TMeasurementSettings;

class TSetMeasurementTestingAction : public IQZToolCommAction {
public:
    static constexpr int32_t MIN_ANGLE = 0;
    static constexpr int32_t MAX_ANGLE = 1800;
    static constexpr size_t ANGLE_WIDTH = 5;
    static constexpr int DEFAULT_RETURNS = 4;
    static constexpr const char* SOURCE = "SetMeasurementTesting";
    static constexpr const char* NO_SURVEY_TEXT = "Start a survey before updating the flip planes.";
    static constexpr const char* DONE_TEXT = "Flip planes updated on the tool.";
    static constexpr const char* FAILED_TEXT = "Flip planes not updated: the tool did not confirm them.";

    /// Over the controller's link, progress view, tool and the survey's
    /// measurement settings.
    explicit TSetMeasurementTestingAction(IGyroToolPresenter& controller);
    TSetMeasurementTestingAction(std::shared_ptr<ICommunicator> comm, TProgressView* view, TQZTool* tool,
                                 TMeasurementSettings& flipPlanes);
    TSetMeasurementTestingAction(const TSetMeasurementTestingAction& other);
    ~TSetMeasurementTestingAction() override;

    /// Refuses while no survey runs (with a status text) and while a
    /// measurement is in progress; also when an angle is out of range.
    bool bCanExecute(TQZTool* tool, TProgressView* view) override;
    void vExecute() override;
    ICommAction* pClone() const override;

    static bool bIsValidAngle(int32_t angle) { return angle >= MIN_ANGLE && angle <= MAX_ANGLE; }
    /// The refusal text for angles that may not be sent; empty when both may.
    static std::string sAngleError(int32_t flipPlane0, int32_t flipPlane180);
    /// The angle as the tool takes it: decimal, "0" in front up to five
    /// characters (1800 -> "01800").
    static std::string sAngleText(int32_t angle);

    /// Both angles were sent and echoed as sent (after a run).
    bool bConfirmed() const { return m_confirmed; }

private:
    /// Sends one angle and reads its echo; false (reported) when the echo
    /// differs.
    bool bSendAngle(int32_t angle, const char* label);

    TMeasurementSettings& m_flipPlanes;
    bool m_confirmed = false;
};
