// The connection display offscreen: the four cells arranged for wide, tall
// and nearly square panels as the panel is resized, the lamps after a read
// and 350 ms later (test clock), the lamp timer, and the cell colours.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "DeviceLibrary/Connections/ActiveConnection.h"
#include "DeviceLibrary/Connections/ConnectionPresenter.h"
#include "DeviceLibrary/Connections/ConnectionState.h"
#include "DeviceLibrary/Connections/IToolInfo.h"
#include "DeviceLibrary/Forms/CommIndicator.h"
#include "DeviceLibrary/Forms/ConnectionPanel.h"
#include "Platform/Clock.h"
#include "Platform/Testing/FakeFtdiApi.h"
#include "support/EventLoopWait.h"

namespace {

using P = TConnectionPainter;

class FakeToolInfo : public IToolInfo {
public:
    FakeToolInfo() : IToolInfo("Gyro") {}
    void vReset() override {}
    void vFillInfoList(std::vector<std::string>& out) override {
        out.insert(out.end(), {"SN: QZ1-0001", "FW: 2.150", "HW: 3", "Cal: 0x1234", "Mem: 25 %"});
    }
    bool bHasToolInfo() override { return true; }
};

using kvtest::pumpUntil;

/// Runs the event loop until the lamp shows colour (bounded: a loaded
/// machine may hold the 35 ms timer back); true when it did.
bool lampTurns(TLampShape* lamp, uint32_t colour) {
    return pumpUntil([&] { return lamp->colour() == colour; });
}

class ConnectionPanelTest : public ::testing::Test {
protected:
    ConnectionPanelTest()
        : scoped(clock), api(std::make_shared<plat::FakeFtdiApi>()), active(nullptr, api),
          presenter(active, tool) {
        api->addDevice("VRK 2DNSGyro", "GY1");
        window.resize(400, 100);
        window.show();
        auto display = std::make_unique<TConnectionPanel>(&window);
        panel = display.get();
        presenter.vCreateDisplay(std::move(display));
    }
    /// The window's layout runs on the event loop: the panel fills it.
    void SetUp() override { ASSERT_TRUE(fills(400, 100)); }

    /// Runs the event loop until the panel is w x h (bounded); true when it
    /// is.
    bool fills(int w, int h) {
        return pumpUntil([&] { return panel->width() == w && panel->height() == h; });
    }

    plat::ManualClock clock;
    plat::ScopedClock scoped;
    std::shared_ptr<plat::FakeFtdiApi> api;
    TActiveConnection active;
    FakeToolInfo tool;
    QWidget window;
    TConnectionPresenter presenter;
    TConnectionPanel* panel = nullptr;
};

TEST_F(ConnectionPanelTest, cellsFollowThePanelBetweenWideTallAndSquare) {
    struct Case {
        int w, h;
        int16_t layout;
    } cases[] = {
        {400, 100, P::lyWide},
        {100, 400, P::lyTall},
        {300, 250, P::lySquare},
        {410, 120, P::lyWide},
    };
    for (const auto& c : cases) {
        window.resize(c.w, c.h);
        ASSERT_TRUE(fills(c.w, c.h)) << "the grid fills the panel: " << panel->width() << " x "
                                     << panel->height() << ", not " << c.w << " x " << c.h;
        EXPECT_EQ(presenter.iGetLayoutCode(), c.layout) << c.w << " x " << c.h;
        const auto expected = P::arrangement(c.layout);
        for (auto cell : {P::cellPc, P::cellLamps, P::cellEmpty, P::cellTool}) {
            const auto at = panel->placeOf(cell);
            EXPECT_EQ(at.column, expected.cells[cell].column) << c.w << " x " << c.h << " cell " << cell;
            EXPECT_EQ(at.row, expected.cells[cell].row) << c.w << " x " << c.h << " cell " << cell;
            EXPECT_EQ(at.columnSpan, expected.cells[cell].columnSpan)
                << c.w << " x " << c.h << " cell " << cell;
        }
    }
    // Wide: the TOOL cell is to the right of the PC cell; square: the empty
    // cell lies under the three others.
    window.resize(300, 250);
    const auto cellAt = [&](P::TCell cell) { return panel->cellFrame(cell)->pos(); };
    EXPECT_TRUE(pumpUntil([&] {
        return cellAt(P::cellEmpty).y() > cellAt(P::cellPc).y() &&
               cellAt(P::cellTool).x() > cellAt(P::cellLamps).x();
    })) << "empty cell at y "
        << cellAt(P::cellEmpty).y() << ", PC cell at y " << cellAt(P::cellPc).y() << "; TOOL cell at x "
        << cellAt(P::cellTool).x() << ", lamps cell at x " << cellAt(P::cellLamps).x();
}

TEST_F(ConnectionPanelTest, listsCaptionAndColours) {
    EXPECT_EQ(panel->toolLabel()->text(), "GyroTool");
    EXPECT_EQ(panel->cellColour(P::cellPc), P::RED) << "link closed";
    ASSERT_TRUE(active.bOpen());
    active.pGetState()->vReadSucceeded();
    presenter.vRefreshSynchronized();
    EXPECT_EQ(panel->cellColour(P::cellPc), P::GREEN);
    EXPECT_EQ(panel->cellColour(P::cellTool), P::GREEN);
    EXPECT_EQ(panel->cellFrame(P::cellTool)->palette().color(QPalette::Window), QColor(26, 150, 65));
    ASSERT_GE(panel->pcListWidget()->count(), 2);
    EXPECT_EQ(panel->pcListWidget()->item(1)->text(), "Direct");
    const int fits = panel->toolListWidget()->viewport()->height() /
                     (panel->toolListWidget()->fontMetrics().lineSpacing() + 2);
    EXPECT_EQ(panel->toolListWidget()->count(), std::min(5, std::max(1, fits))) << "only the lines that fit";

    // A failure after the only success: the link is not recoverable.
    active.pGetState()->vReadFailed();
    presenter.vRefreshSynchronized();
    EXPECT_EQ(panel->cellColour(P::cellTool), P::RED);
    EXPECT_EQ(panel->cellColour(P::cellPc), P::GREEN);
}

TEST_F(ConnectionPanelTest, lampsAfterAReadAnd350msLater) {
    TCommIndicator* lamps = panel->indicator();
    ASSERT_NE(lamps, nullptr);
    ASSERT_NE(lamps->timer(), nullptr);
    EXPECT_EQ(lamps->timer()->interval(), 35);
    EXPECT_TRUE(lamps->timer()->isActive());
    TConnectionState& state = *active.pGetState();
    EXPECT_EQ(lamps->activityLamp()->colour(), P::GREY) << "never sent";

    state.vSetDeadline(clock.tickMs32() + 20000);
    EXPECT_TRUE(lampTurns(lamps->readLamp(), P::LIGHT_YELLOW)) << "the timer repaints the lamps";
    EXPECT_EQ(lamps->label()->text(), "20.0");

    state.vReadSucceeded();
    state.vMarkActivity();
    clock.advance(300);
    EXPECT_TRUE(lampTurns(lamps->readLamp(), P::GREEN));
    EXPECT_TRUE(lampTurns(lamps->activityLamp(), P::GREEN));
    EXPECT_EQ(lamps->label()->text(), "");
    clock.advance(100);
    EXPECT_TRUE(lampTurns(lamps->readLamp(), P::GREY)) << "400 ms after the read";
    EXPECT_TRUE(lampTurns(lamps->activityLamp(), P::GREY));

    state.vSetDeadline(clock.tickMs32() + 1000);
    state.vReadFailed();
    lamps->vUpdateLamps();
    EXPECT_EQ(lamps->readLamp()->colour(), P::RED);
}

TEST_F(ConnectionPanelTest, lampsTimerRunsOnlyWhileTheLampsShow_andRepaintsThemWhenTheyShowAgain) {
    TCommIndicator* lamps = panel->indicator();
    ASSERT_NE(lamps->timer(), nullptr);
    EXPECT_TRUE(lamps->timer()->isActive());
    window.hide();
    EXPECT_TRUE(pumpUntil([&] { return !lamps->timer()->isActive(); })) << "no repainting of hidden lamps";

    TConnectionState& state = *active.pGetState();
    state.vSetDeadline(clock.tickMs32() + 20000);
    window.show();
    // Showing repaints them at once, before any tick of their timer.
    EXPECT_EQ(lamps->readLamp()->colour(), P::LIGHT_YELLOW) << "repainted as they show";
    EXPECT_TRUE(pumpUntil([&] { return lamps->timer()->isActive(); }));

    // A display built in a hidden window waits for it to show.
    QWidget hidden;
    TConnectionPresenter second(active, tool);
    auto display = std::make_unique<TConnectionPanel>(&hidden);
    TConnectionPanel* secondPanel = display.get();
    second.vCreateDisplay(std::move(display));
    kvtest::pumpFor(std::chrono::milliseconds(20)); // time for a timer started wrongly
    ASSERT_NE(secondPanel->indicator()->timer(), nullptr);
    EXPECT_FALSE(secondPanel->indicator()->timer()->isActive());
    hidden.show();
    EXPECT_TRUE(pumpUntil([&] { return secondPanel->indicator()->timer()->isActive(); }));
}

TEST_F(ConnectionPanelTest, lampsSideBySideWhenWideAndStackedWhenTall) {
    TCommIndicator* lamps = panel->indicator();
    const auto relation = [&] {
        const QPoint a = lamps->activityLamp()->mapTo(&window, QPoint(0, 0));
        const QPoint r = lamps->readLamp()->mapTo(&window, QPoint(0, 0));
        return std::make_pair(r.x() > a.x(), r.y() > a.y());
    };
    window.resize(100, 600); // tall panel: the lamp cell is wide
    EXPECT_TRUE(pumpUntil([&] { return relation() == std::make_pair(true, false); })) << "side by side";
    window.resize(600, 100); // wide panel: the lamp cell is tall
    EXPECT_TRUE(pumpUntil([&] { return relation() == std::make_pair(false, true); }))
        << "one above the other";
}

TEST_F(ConnectionPanelTest, secondDisplay_replacesTheFirst) {
    auto second = std::make_unique<TConnectionPanel>(&window);
    TConnectionPanel* now = second.get();
    QPointer<QWidget> oldGrid = panel->grid();
    presenter.vCreateDisplay(std::move(second));
    EXPECT_TRUE(oldGrid.isNull()) << "the old grid is freed";
    EXPECT_EQ(presenter.display(), now);
    EXPECT_TRUE(pumpUntil([&] { return now->width() == window.width(); }))
        << now->width() << " in a window " << window.width() << " wide";
}

} // namespace
