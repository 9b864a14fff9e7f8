/*
 * Puts the active encoder's state into every registered control. vRefresh asks the encoder for its
 * type key, connection, display name and calibration text on the caller's thread, then changes the
 * four control lists in one synchronized block on the GUI thread. The vAdd methods fill those
 * lists from the GUI thread, which is the only thread that walks them.
 */
#include "DeviceLibrary/DepthCollection/EncoderPresenter.h"

#include <string>

#include "DeviceLibrary/DepthCollection/ActiveEncoder.h"
#include "DeviceLibrary/DepthCollection/DepthEncoder.h"
#include "Platform/Controls.h"
#include "Platform/Thread.h"

TEncoderPresenter::TEncoderPresenter(TActiveEncoder& encoder) : m_encoder(encoder) {}

void TEncoderPresenter::vRefresh() {
    // The encoder is queried here, outside the synchronized block, so the GUI thread never waits
    // on a slow encoder call.
    const std::shared_ptr<TDepthEncoder> encoder = m_encoder.pGetEncoder();
    const std::string key = encoder->sGetTypeKey();
    const bool connected = encoder->bIsConnected();
    const std::string status = connected ? encoder->sGetDisplayName() : "Not Connected";
    const std::string calibration = "Cal Value: " + encoder->calibration().sGetCalibratedValueText();
    // Capturing the locals by reference holds up only because the caller waits until the block has
    // run.
    TThread::Synchronize([&] {
        for (const auto& text : m_typeTexts)
            text->setText(key);
        for (const auto& text : m_statusTexts) {
            text->setText(status);
            text->setBackColour(connected ? CONNECTED_COLOUR : NOT_CONNECTED_COLOUR);
            text->setFontColour(STATUS_FONT_COLOUR);
        }
        for (const auto& box : m_typeBoxes) {
            // Stays -1 when no item's text equals the key; the loop condition stops at the first
            // match, so a key listed twice selects its first entry.
            int index = -1;
            for (int i = 0; i < box->count() && index < 0; ++i)
                if (box->itemText(i) == key)
                    index = i;
            box->setItemIndex(index);
        }
        for (const auto& text : m_calibrationTexts)
            text->setText(calibration);
    });
}

void TEncoderPresenter::vAddTypeText(std::shared_ptr<plat::ITextControl> control) {
    m_typeTexts.push_back(std::move(control));
}

void TEncoderPresenter::vAddTypeBox(std::shared_ptr<plat::IComboBox> box) {
    m_typeBoxes.push_back(std::move(box));
}

void TEncoderPresenter::vAddStatusText(std::shared_ptr<plat::IColouredText> control) {
    m_statusTexts.push_back(std::move(control));
}

void TEncoderPresenter::vAddCalibrationText(std::shared_ptr<plat::ITextControl> control) {
    m_calibrationTexts.push_back(std::move(control));
}
