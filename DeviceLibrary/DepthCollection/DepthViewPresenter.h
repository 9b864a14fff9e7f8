#pragma once
// Shows the last depth point (depth, speed and a speed gauge) in the
// controls given to it. The collector thread and the tracker hand it points
// from any thread; the controls are changed on the GUI thread, and the
// caller waits for that. No lock is held across the hand-over.

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class TDepthPoint;
class TDisplayDepthSettings;

namespace plat {
class IGauge;
class ITextControl;
class IColouredText;
} // namespace plat

class TDepthViewPresenter {
public:
    // Gauge colours by speed against the full-scale speed (0x00BBGGRR).
    static constexpr uint32_t SPEED_OVER = 0x001C19D7;   ///< above full scale: red
    static constexpr uint32_t SPEED_HIGH = 0x0061AEFD;   ///< above 85 %: orange
    static constexpr uint32_t SPEED_MEDIUM = 0x0060CF91; ///< above 55 %: light green
    static constexpr uint32_t SPEED_LOW = 0x0041961A;    ///< otherwise: green
    /// Feet in a metre as the depth view converts them.
    static constexpr double FEET_PER_METRE = 3.28084;

    /// display: units and full-scale speed (not owned).
    explicit TDepthViewPresenter(const TDisplayDepthSettings& display);

    /// Keeps the point's speed and depth and shows them (waits for the GUI
    /// thread).
    void vShowPoint(const TDepthPoint& point);
    /// Shows depth 0 and speed 0.
    void vShowEmpty();

    /// The gauge colour of a speed (metres a minute); the signed speed is
    /// compared, so any upward or zero speed is green.
    static uint32_t iSpeedColour(double speed, double maxSpeed);
    /// speed x 100 / maxSpeed truncated toward zero (0 for a full scale of
    /// 0 or less).
    static int iSpeedPercent(double speed, double maxSpeed);

    // The controls (not owned, kept weakly by their adapters); GUI thread.
    void vAddGauge(std::shared_ptr<plat::IGauge> gauge);
    void vAddSpeedText(std::shared_ptr<plat::ITextControl> control);
    void vAddDepthText(std::shared_ptr<plat::ITextControl> control);
    void vAddUnitLabel(std::shared_ptr<plat::IColouredText> label);
    void vAddSpeedUnitLabel(std::shared_ptr<plat::IColouredText> label);

private:
    void vRefresh(); // GUI thread

    const TDisplayDepthSettings& m_display;
    std::mutex m_mutex; ///< guards the two values below
    double m_speed = 0.0;
    double m_depth = 0.0;

    // GUI thread only.
    std::vector<std::shared_ptr<plat::IGauge>> m_gauges;
    std::vector<std::shared_ptr<plat::ITextControl>> m_speedTexts;
    std::vector<std::shared_ptr<plat::ITextControl>> m_depthTexts;
    std::vector<std::shared_ptr<plat::IColouredText>> m_unitLabels;
    std::vector<std::shared_ptr<plat::IColouredText>> m_speedUnitLabels;
};
