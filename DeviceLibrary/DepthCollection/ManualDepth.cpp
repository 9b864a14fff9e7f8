/*
 * Holds the operator's manual depth and step under m_mutex and mirrors them into text controls.
 * Each setter or stepper changes the numbers inside a short locked scope, releases it, and only
 * then calls vShowThreadSafe. That method formats the values on the GUI thread, where each getter
 * takes the lock again for a moment. vStepThreadSafe lets another thread make a step in the
 * direction chosen by the control set through vSetDirectionControl.
 */
#include "DeviceLibrary/DepthCollection/ManualDepth.h"

#include <algorithm>

#include "DeviceLibrary/DepthCollection/DisplayDepthSettings.h"
#include "DeviceLibrary/Support/MXLock.h"
#include "Platform/Controls.h"
#include "Platform/Text.h"
#include "Platform/Thread.h"

TManualDepth::TManualDepth(const TDisplayDepthSettings& display) : m_display(display) {}

double TManualDepth::dGetDepth() {
    // The getters copy the value under the lock, so the tool thread never sees half an update.
    return locked(m_mutex, [&] { return m_depth; });
}

std::string TManualDepth::sGetDepthText() {
    return plat::formatFloat("####0.###", dGetDepth());
}

double TManualDepth::dGetStep() {
    return locked(m_mutex, [&] { return m_step; });
}

std::string TManualDepth::sGetStepText() {
    return plat::floatToStr(dGetStep());
}

void TManualDepth::vSetDepth(double depth) {
    {
        TMXLock lock(m_mutex);
        m_depth = dLimitDepth(depth);
    }
    vShowThreadSafe();
}

void TManualDepth::vSetStep(double step) {
    {
        TMXLock lock(m_mutex);
        m_step = step;
    }
    vShowThreadSafe();
}

double TManualDepth::dLimitDepth(double value) const {
    // For example, depth 999990 stepped up by 30 gives 1000020 and is held at 999999; depth -990
    // stepped down by 30 is held at -999.
    return std::clamp(value, MINIMUM, MAXIMUM);
}

bool TManualDepth::bStepUp() {
    {
        TMXLock lock(m_mutex);
        m_depth = dLimitDepth(m_depth + m_step);
    }
    vShowThreadSafe();
    return true;
}

bool TManualDepth::bStepDown() {
    {
        TMXLock lock(m_mutex);
        m_depth = dLimitDepth(m_depth - m_step);
    }
    vShowThreadSafe();
    return true;
}

bool TManualDepth::bStep(bool up) {
    return up ? bStepUp() : bStepDown();
}

void TManualDepth::vStepThreadSafe() {
    // With no direction control set, the test is skipped and the step goes up.
    TThread::Synchronize([this] { bStep(m_stepsUp ? m_stepsUp() : true); });
}

void TManualDepth::vShowThreadSafe() {
    TThread::Synchronize([this] {
        const std::string depth = sGetDepthText();
        const std::string step = sGetStepText();
        // The unit is chosen at each show, so switching between metric and feet changes only the
        // suffix, not the stored number.
        const std::string withUnit = depth + (m_display.bIsMetric() ? " m" : " ft");
        for (const auto& c : m_depthControls)
            c->setText(depth);
        for (const auto& c : m_stepControls)
            c->setText(step);
        for (const auto& c : m_depthWithUnitControls)
            c->setText(withUnit);
    });
}

void TManualDepth::vSetDirectionControl(std::function<bool()> stepsUp) {
    m_stepsUp = std::move(stepsUp);
}

void TManualDepth::vAddDepthControl(std::shared_ptr<plat::ITextControl> control) {
    m_depthControls.push_back(std::move(control));
}

void TManualDepth::vAddStepControl(std::shared_ptr<plat::ITextControl> control) {
    m_stepControls.push_back(std::move(control));
}

void TManualDepth::vAddDepthWithUnitControl(std::shared_ptr<plat::ITextControl> control) {
    m_depthWithUnitControls.push_back(std::move(control));
}
