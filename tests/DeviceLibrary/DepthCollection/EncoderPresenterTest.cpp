// The encoder view: type, connection state with its colours, the type box's
// selection and the calibration text follow the active encoder.
#include <gtest/gtest.h>

#include <memory>

#include "DeviceLibrary/DepthCollection/ActiveEncoder.h"
#include "DeviceLibrary/DepthCollection/DepthEncoder.h"
#include "DeviceLibrary/DepthCollection/EncoderPresenter.h"
#include "Platform/Testing/ControlFakes.h"
#include "support/TestSupport.h"

namespace {

// An active encoder built from "" starts as the TestEncoder type, not connected, with the default
// calibration.
TEST(EncoderPresenterTest, refresh_showsTypeStateAndCalibrationOfTheActiveEncoder) {
    TActiveEncoder active("");
    TEncoderPresenter presenter(active);
    auto type = std::make_shared<plat::FakeTextControl>();
    auto status = std::make_shared<plat::FakeColouredText>();
    auto cal = std::make_shared<plat::FakeTextControl>();
    auto box = std::make_shared<plat::FakeComboBox>();
    // The box is filled with the type keys so the presenter can select the active encoder's key in
    // it.
    for (const auto& key : TActiveEncoder::typeKeys())
        box->addItem(key);
    presenter.vAddTypeText(type);
    presenter.vAddStatusText(status);
    presenter.vAddCalibrationText(cal);
    presenter.vAddTypeBox(box);

    // A first refresh shows the not-connected state, with its own background and the shared status
    // font colour.
    presenter.vRefresh();
    EXPECT_EQ(type->value, "TestEncoder");
    EXPECT_EQ(status->value, "Not Connected");
    EXPECT_EQ(status->back, TEncoderPresenter::NOT_CONNECTED_COLOUR);
    EXPECT_EQ(status->font, TEncoderPresenter::STATUS_FONT_COLOUR);
    EXPECT_EQ(box->itemText(box->itemIndex()), "TestEncoder");
    EXPECT_EQ(cal->value, "Cal Value: 1.000");

    // Connecting and calibrating 10/4 must show up as the encoder's display name, the connected
    // colour and "2.500". The refresh runs from a worker while the GUI queue is served.
    ASSERT_TRUE(active.pGetEncoder()->bConnect(""));
    ASSERT_TRUE(active.pGetEncoder()->calibration().bSetInputs("10", "4"));
    ASSERT_TRUE(kvtest::runOnWorkerServing([&] { presenter.vRefresh(); }));
    EXPECT_EQ(status->value, "Test Encoder");
    EXPECT_EQ(status->back, TEncoderPresenter::CONNECTED_COLOUR);
    EXPECT_EQ(cal->value, "Cal Value: 2.500");

    // After switching encoders, every text follows the newly selected encoder: it is not
    // connected, and its own calibration is back at the default 1.000.
    active.vSelectEncoder("Wireline Engineering WDT");
    presenter.vRefresh();
    EXPECT_EQ(type->value, "Wireline Engineering WDT");
    EXPECT_EQ(box->itemText(box->itemIndex()), "Wireline Engineering WDT");
    EXPECT_EQ(status->value, "Not Connected");
    EXPECT_EQ(cal->value, "Cal Value: 1.000");
}

} // namespace
