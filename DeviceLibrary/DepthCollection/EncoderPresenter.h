#pragma once
// Shows the active encoder's type, connection state and calibration in the
// controls given to it. Refreshed from any thread: the encoder is asked on
// the caller's thread, the controls are changed on the GUI thread and the
// caller waits for that.

#include <cstdint>
#include <memory>
#include <vector>

class TActiveEncoder;

namespace plat {
class IComboBox;
class ITextControl;
class IColouredText;
} // namespace plat

class TEncoderPresenter {
public:
    static constexpr uint32_t CONNECTED_COLOUR = 0x00008000;     ///< green
    static constexpr uint32_t NOT_CONNECTED_COLOUR = 0x000000FF; ///< red
    static constexpr uint32_t STATUS_FONT_COLOUR = 0x00FFFFFF;   ///< white

    /// encoder: the active encoder (not owned).
    explicit TEncoderPresenter(TActiveEncoder& encoder);

    /// Type texts get the type key, type boxes select it, status texts show
    /// the encoder's display name on green while connected and "Not
    /// Connected" on red otherwise, calibration texts "Cal Value: " and the
    /// calibrated value.
    void vRefresh();

    // The controls (not owned, kept weakly by their adapters); GUI thread.
    void vAddTypeText(std::shared_ptr<plat::ITextControl> control);
    void vAddTypeBox(std::shared_ptr<plat::IComboBox> box);
    void vAddStatusText(std::shared_ptr<plat::IColouredText> control);
    void vAddCalibrationText(std::shared_ptr<plat::ITextControl> control);

private:
    TActiveEncoder& m_encoder;

    // GUI thread only.
    std::vector<std::shared_ptr<plat::ITextControl>> m_typeTexts;
    std::vector<std::shared_ptr<plat::IComboBox>> m_typeBoxes;
    std::vector<std::shared_ptr<plat::IColouredText>> m_statusTexts;
    std::vector<std::shared_ptr<plat::ITextControl>> m_calibrationTexts;
};
