/*
 * Keeps the latest depth and speed under a lock and redraws every registered control from them on
 * the GUI thread. vShowPoint stores the values and hands vRefresh to the GUI thread. vRefresh
 * copies them out, sets gauges, texts and unit labels, and converts the texts to feet when the
 * settings are not metric.
 */
#include "DeviceLibrary/DepthCollection/DepthViewPresenter.h"

#include <algorithm>
#include <cmath>

#include "DeviceLibrary/DepthCollection/DepthPoint.h"
#include "DeviceLibrary/DepthCollection/DisplayDepthSettings.h"
#include "Platform/Controls.h"
#include "Platform/Text.h"
#include "Platform/Thread.h"

namespace {
constexpr uint32_t WHITE = 0x00FFFFFF;
} // namespace

TDepthViewPresenter::TDepthViewPresenter(const TDisplayDepthSettings& display) : m_display(display) {}

void TDepthViewPresenter::vShowPoint(const TDepthPoint& point) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_speed = point.speed;
        m_depth = point.depth;
    }
    // The lock is already released here: vRefresh takes it on the GUI thread, so holding it while
    // Synchronize waits for that thread would deadlock.
    TThread::Synchronize([this] { vRefresh(); });
}

void TDepthViewPresenter::vShowEmpty() {
    TDepthPoint empty;
    vShowPoint(empty);
}

// Signed comparison, so with maxSpeed 20: 25 is over, 18 is high (above 17), 12 is medium (above
// 11), and 5 or any negative speed is low. With a maxSpeed of 0, every positive speed is over.
uint32_t TDepthViewPresenter::iSpeedColour(double speed, double maxSpeed) {
    if (speed > maxSpeed)
        return SPEED_OVER;
    if (speed > 0.85 * maxSpeed)
        return SPEED_HIGH;
    if (speed > 0.55 * maxSpeed)
        return SPEED_MEDIUM;
    return SPEED_LOW;
}

// Example: speed 15 with maxSpeed 20 gives 75, and speed -5 gives -25. A NaN full scale fails the
// > test and gives 0.
int TDepthViewPresenter::iSpeedPercent(double speed, double maxSpeed) {
    if (!(maxSpeed > 0.0) || !std::isfinite(speed))
        return 0;
    // Held far inside the integer range; the gauge draws 0..100 anyway.
    return static_cast<int>(std::clamp(speed * 100.0 / maxSpeed, -1e6, 1e6));
}

void TDepthViewPresenter::vAddGauge(std::shared_ptr<plat::IGauge> gauge) {
    m_gauges.push_back(std::move(gauge));
}

void TDepthViewPresenter::vAddSpeedText(std::shared_ptr<plat::ITextControl> control) {
    m_speedTexts.push_back(std::move(control));
}

void TDepthViewPresenter::vAddDepthText(std::shared_ptr<plat::ITextControl> control) {
    m_depthTexts.push_back(std::move(control));
}

void TDepthViewPresenter::vAddUnitLabel(std::shared_ptr<plat::IColouredText> label) {
    m_unitLabels.push_back(std::move(label));
}

void TDepthViewPresenter::vAddSpeedUnitLabel(std::shared_ptr<plat::IColouredText> label) {
    m_speedUnitLabels.push_back(std::move(label));
}

void TDepthViewPresenter::vRefresh() {
    double speed = 0.0;
    double depth = 0.0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        speed = m_speed;
        depth = m_depth;
    }
    // The gauge percent and colour use metres a minute whatever the display unit; only the texts
    // below are scaled.
    const double maxSpeed = m_display.dGetMaxSpeed();
    const int percent = iSpeedPercent(speed, maxSpeed);
    const uint32_t colour = iSpeedColour(speed, maxSpeed);
    for (const auto& gauge : m_gauges) {
        gauge->setProgress(percent);
        gauge->setForeColour(colour);
        gauge->setBackColour(WHITE);
    }
    const bool metric = m_display.bIsMetric();
    const std::string unit = metric ? "m" : "ft";
    const double scale = metric ? 1.0 : FEET_PER_METRE;
    const std::string speedText = plat::formatFloat("####0.0 ", speed * scale) + unit + "/min";
    // Example: depth 10 m on a feet display is 32.8084, shown as "32.81 ft".
    const std::string depthText = plat::formatFloat("#####0.00 ", depth * scale) + unit;
    for (const auto& text : m_speedTexts)
        text->setText(speedText);
    for (const auto& text : m_depthTexts)
        text->setText(depthText);
    for (const auto& label : m_unitLabels) {
        label->setBackColour(WHITE);
        label->setText(unit);
    }
    for (const auto& label : m_speedUnitLabels) {
        label->setBackColour(WHITE);
        label->setText(unit + "/min");
    }
}
