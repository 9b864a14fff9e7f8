#pragma once
// The depth the operator works with when no encoder is connected: a value
// and a step in display units (metres or feet). The tracker records it as a
// depth point for each measurement and then steps it on. Nothing stores it:
// every run starts at 30 with a step of 30. Read from the tool thread,
// stepped and shown on the GUI thread; the numbers have their own lock,
// which is never held while controls are changed.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Mutex.h"

class TDisplayDepthSettings;

namespace plat {
class ITextControl;
}

class TManualDepth {
public:
    static constexpr double DEFAULT_DEPTH = 30.0;
    static constexpr double DEFAULT_STEP = 30.0;
    static constexpr double MAXIMUM = 999999.0;
    static constexpr double MINIMUM = -999.0;

    /// display: the unit flag's source (not owned).
    explicit TManualDepth(const TDisplayDepthSettings& display);

    /// Display units.
    double dGetDepth();
    /// The depth formatted "####0.###".
    std::string sGetDepthText();
    double dGetStep();
    /// The step in the general number format.
    std::string sGetStepText();
    /// Sets the depth (held to the limits) and the step, as the operator
    /// typed them in display units; then shows them.
    void vSetDepth(double depth);
    void vSetStep(double step);

    /// The value held to [MINIMUM, MAXIMUM].
    double dLimitDepth(double value) const;
    /// depth := depth + step (held to the limits), then shown; true.
    bool bStepUp();
    /// depth := depth - step (held to the limits), then shown; true.
    bool bStepDown();
    bool bStep(bool up);
    /// On the GUI thread (the caller waits): a step in the direction the
    /// direction control chooses, up when there is none.
    void vStepThreadSafe();
    /// On the GUI thread (the caller waits): every depth control gets the
    /// depth text, every step control the step text, every depth-with-unit
    /// control the depth text and " m" or " ft".
    void vShowThreadSafe();

    /// The control that chooses stepping up (true) or down; GUI thread.
    void vSetDirectionControl(std::function<bool()> stepsUp);
    void vAddDepthControl(std::shared_ptr<plat::ITextControl> control);
    void vAddStepControl(std::shared_ptr<plat::ITextControl> control);
    void vAddDepthWithUnitControl(std::shared_ptr<plat::ITextControl> control);

private:
    TMutex m_mutex; ///< guards the numbers
    const TDisplayDepthSettings& m_display;
    double m_depth = DEFAULT_DEPTH;
    double m_step = DEFAULT_STEP;

    // GUI thread only.
    std::function<bool()> m_stepsUp;
    std::vector<std::shared_ptr<plat::ITextControl>> m_depthControls;
    std::vector<std::shared_ptr<plat::ITextControl>> m_stepControls;
    std::vector<std::shared_ptr<plat::ITextControl>> m_depthWithUnitControls;
};
