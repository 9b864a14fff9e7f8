// The depth view: gauge colour and percentage by speed, depth and speed
// texts in metres and feet, the unit labels, and a point shown from another
// thread reaching the controls through the GUI thread.
#include <gtest/gtest.h>

#include <memory>

#include "DepthTestSupport.h"
#include "DeviceLibrary/DepthCollection/DepthPoint.h"
#include "DeviceLibrary/DepthCollection/DepthViewPresenter.h"
#include "Platform/Testing/ControlFakes.h"
#include "support/TestSupport.h"

namespace {

// Builds one presenter wired to a fake of each control kind. The constructor body runs only after
// every member below is initialised, so each vAdd call receives a live control, and every later
// show() reaches all five.
struct ViewRig {
    // The flag goes to the fake display and picks the unit system: true gives metres and m/min,
    // false gives feet and ft/min.
    explicit ViewRig(bool metric = true) : display(metric) {
        presenter.vAddGauge(gauge);
        presenter.vAddSpeedText(speed);
        presenter.vAddDepthText(depth);
        presenter.vAddUnitLabel(unit);
        presenter.vAddSpeedUnitLabel(speedUnit);
    }
    void show(double depthM, double speedMPerMin) {
        TDepthPoint point;
        point.depth = depthM;
        point.speed = speedMPerMin;
        presenter.vShowPoint(point);
    }
    depthtest::FakeDisplay display;
    // Members are initialised in declaration order, so display is built before the presenter that
    // is given it.
    TDepthViewPresenter presenter{display};
    std::shared_ptr<plat::FakeGauge> gauge = std::make_shared<plat::FakeGauge>();
    std::shared_ptr<plat::FakeTextControl> speed = std::make_shared<plat::FakeTextControl>();
    std::shared_ptr<plat::FakeTextControl> depth = std::make_shared<plat::FakeTextControl>();
    std::shared_ptr<plat::FakeColouredText> unit = std::make_shared<plat::FakeColouredText>();
    std::shared_ptr<plat::FakeColouredText> speedUnit = std::make_shared<plat::FakeColouredText>();
};

// The gauge percent is speed / full scale × 100, truncated toward zero. For example, 55/60 gives
// 91.67, which becomes 91; -70/60 gives -116.67, which becomes -116, not -117. The colour follows
// the signed speed, so a fast negative speed stays SPEED_LOW.
TEST(DepthViewPresenterTest, gaugeColourAndPercent_followTheSignedSpeedAgainstFullScale) {
    const struct {
        double speed;
        uint32_t colour;
        int percent;
    } rows[] = {
        {61.0, TDepthViewPresenter::SPEED_OVER, 101},  {60.0, TDepthViewPresenter::SPEED_HIGH, 100},
        {55.0, TDepthViewPresenter::SPEED_HIGH, 91},   {51.0, TDepthViewPresenter::SPEED_MEDIUM, 85},
        {40.0, TDepthViewPresenter::SPEED_MEDIUM, 66}, {33.0, TDepthViewPresenter::SPEED_LOW, 55},
        {30.0, TDepthViewPresenter::SPEED_LOW, 50},    {0.0, TDepthViewPresenter::SPEED_LOW, 0},
        {-70.0, TDepthViewPresenter::SPEED_LOW, -116},
    };
    // A fresh rig is shared by all rows, and only the speed changes between them, so each row's
    // gauge state comes from its own show() call.
    ViewRig rig; // full scale 60 m/min
    for (const auto& row : rows) {
        rig.show(100.0, row.speed);
        EXPECT_EQ(rig.gauge->fore, row.colour) << "speed " << row.speed;
        EXPECT_EQ(rig.gauge->percent, row.percent) << "speed " << row.speed;
        EXPECT_EQ(rig.gauge->back, 0x00FFFFFFu) << "speed " << row.speed;
    }
    // A full scale of 0 yields 0 rather than a division by zero.
    EXPECT_EQ(TDepthViewPresenter::iSpeedPercent(30.0, 0.0), 0) << "no full scale";
    // Each colour is packed with red in the low byte, green in the next and blue in bits 16 to 23.
    EXPECT_EQ(TDepthViewPresenter::SPEED_OVER, 215u | 25u << 8 | 28u << 16);
    EXPECT_EQ(TDepthViewPresenter::SPEED_HIGH, 253u | 174u << 8 | 97u << 16);
    EXPECT_EQ(TDepthViewPresenter::SPEED_MEDIUM, 145u | 207u << 8 | 96u << 16);
    EXPECT_EQ(TDepthViewPresenter::SPEED_LOW, 26u | 150u << 8 | 65u << 16);
}

// Depth shows two decimals and speed one, each followed by the unit. For example, 0.004 shows as
// "0.00" and the tie -3.25 must show as "-3.3". In feet, 100 m becomes 328.08 ft and 10 m/min
// becomes 32.8 ft/min.
TEST(DepthViewPresenterTest, textsAndUnitLabels_inMetresOrFeet) {
    const struct {
        bool metric;
        double depth;
        double speed;
        const char* depthText;
        const char* speedText;
        const char* unit;
    } rows[] = {
        {true, 1523.4, 12.5, "1523.40 m", "12.5 m/min", "m"},
        {true, 0.004, -3.25, "0.00 m", "-3.3 m/min", "m"},
        {false, 100.0, 10.0, "328.08 ft", "32.8 ft/min", "ft"},
    };
    for (const auto& row : rows) {
        // Each row gets a new rig because the unit system is fixed when the display is built.
        ViewRig rig(row.metric);
        rig.show(row.depth, row.speed);
        EXPECT_EQ(rig.depth->value, row.depthText) << row.depth;
        EXPECT_EQ(rig.speed->value, row.speedText) << row.speed;
        EXPECT_EQ(rig.unit->value, row.unit);
        EXPECT_EQ(rig.unit->back, 0x00FFFFFFu);
        EXPECT_EQ(rig.speedUnit->value, std::string(row.unit) + "/min");
        EXPECT_EQ(rig.speedUnit->back, 0x00FFFFFFu);
    }
}

// A point is shown first, so the zeros below come from vShowEmpty overwriting it rather than from
// the initial state.
TEST(DepthViewPresenterTest, empty_showsZeroDepthAndSpeed) {
    ViewRig rig;
    rig.show(250.0, 45.0);
    rig.presenter.vShowEmpty();
    EXPECT_EQ(rig.depth->value, "0.00 m");
    EXPECT_EQ(rig.speed->value, "0.0 m/min");
    EXPECT_EQ(rig.gauge->percent, 0);
}

// The point is shown from a worker thread while the test thread serves the GUI queue. The controls
// hold the values once the call returns. The gauge reads 6/60 × 100 = 10.
TEST(DepthViewPresenterTest, pointFromAnotherThread_isShownOnTheGuiThread) {
    ViewRig rig;
    ASSERT_TRUE(kvtest::runOnWorkerServing([&] { rig.show(42.0, 6.0); }));
    EXPECT_EQ(rig.depth->value, "42.00 m");
    EXPECT_EQ(rig.gauge->percent, 10);
}

} // namespace
