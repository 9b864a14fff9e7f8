// The connection presenter over a display double: the arrangement follows the
// panel's size only when the layout changes, the lists and cell colours
// follow the link and the tool information, and the refresh runs on the GUI
// thread whoever asks for it.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "DeviceLibrary/Connections/ActiveConnection.h"
#include "DeviceLibrary/Connections/ConnectionDisplay.h"
#include "DeviceLibrary/Connections/ConnectionPresenter.h"
#include "DeviceLibrary/Connections/ConnectionState.h"
#include "DeviceLibrary/Connections/IToolInfo.h"
#include "LinkTestSupport.h"
#include "Platform/GuiDispatcher.h"
#include "Platform/Testing/ControlFakes.h"
#include "Platform/Testing/FakeFtdiApi.h"
#include "support/TestSupport.h"

namespace {

// The fake tool info notes the thread that fills the list, so a test can check where the fill ran.
// complete is what bHasToolInfo returns, and it drives the colour of the tool cell.
class FakeToolInfo : public IToolInfo {
public:
    // The name "Gyro" becomes the caption "GyroTool" on the display.
    FakeToolInfo() : IToolInfo("Gyro") {}
    void vReset() override { lines.clear(); }
    void vFillInfoList(std::vector<std::string>& out) override {
        filledOn = std::this_thread::get_id();
        out.insert(out.end(), lines.begin(), lines.end());
    }
    bool bHasToolInfo() override { return complete; }
    std::vector<std::string> lines = {"SN: QZ1-0001", "FW: 2.150"};
    bool complete = true;
    std::thread::id filledOn;
};

// The fake display records every call the presenter makes to it. Its resize stores the new size
// and then calls the handler the presenter registered, the way a panel being resized would.
class FakeDisplay : public IConnectionDisplay {
public:
    int32_t width() const override { return w; }
    int32_t height() const override { return h; }
    void arrange(const TConnectionPainter::TArrangement& a) override {
        ++arrangements;
        last = a;
    }
    plat::IListBox& pcList() override { return pc; }
    plat::IListBox& toolList() override { return tool; }
    void setToolCaption(const std::string& c) override { caption = c; }
    void setCellColour(TConnectionPainter::TCell cell, uint32_t colour) override { colours[cell] = colour; }
    void attachIndicator(TConnectionState* s) override { lampState = s; }
    void setResizeHandler(std::function<void(int32_t, int32_t)> h) override { onResize = std::move(h); }
    void resize(int32_t nw, int32_t nh) {
        w = nw, h = nh;
        if (onResize)
            onResize(w, h);
    }

    // The starting size of 400 x 100 makes the first layout wide.
    int32_t w = 400, h = 100;
    int arrangements = 0;
    TConnectionPainter::TArrangement last{};
    // Both lists are 1300 high, so no line is dropped for lack of room and the tests see every
    // line the presenter writes.
    plat::FakeListBox pc{1300, 13}, tool{1300, 13};
    std::string caption;
    uint32_t colours[4] = {};
    TConnectionState* lampState = nullptr;
    std::function<void(int32_t, int32_t)> onResize;
};

class ConnectionPresenterTest : public ::testing::Test {
protected:
    // The members are built in declaration order: api before active, which shares it, and active
    // and tool before presenter, which is given both. vCreateDisplay takes ownership of the
    // display, so only a raw pointer is kept to inspect it.
    ConnectionPresenterTest()
        : api(std::make_shared<plat::FakeFtdiApi>()), active(linktest::commsLog(), api),
          presenter(active, tool) {
        // A matching gyro device is on the fake driver, so active.bOpen can succeed in the tests
        // that call it.
        api->addDevice("VRK 2DNSGyro", "GY1");
        auto d = std::make_unique<FakeDisplay>();
        display = d.get();
        presenter.vCreateDisplay(std::move(d));
    }
    std::shared_ptr<plat::FakeFtdiApi> api;
    TActiveConnection active;
    FakeToolInfo tool;
    TConnectionPresenter presenter;
    FakeDisplay* display = nullptr;
};

TEST_F(ConnectionPresenterTest, refreshBeforeAnyDisplay_doesNothing) {
    // This presenter never gets a display, so a refresh changes nothing and its layout code stays
    // lyNone.
    TConnectionPresenter bare(active, tool);
    bare.vRefresh();
    EXPECT_EQ(bare.iGetLayoutCode(), TConnectionPainter::lyNone);
}

TEST_F(ConnectionPresenterTest, createDisplay_startsLampsArrangesAndRefreshes) {
    EXPECT_EQ(display->lampState, active.pGetState()) << "the lamps follow the link's shared state";
    EXPECT_EQ(presenter.iGetLayoutCode(), TConnectionPainter::lyWide);
    EXPECT_EQ(display->arrangements, 1);
    // The link is still closed at this point, so the PC list shows the port name "-" and the type
    // "Not Connected".
    EXPECT_EQ(display->pc.items, (std::vector<std::string>{"-", "Not Connected", "D2XX"}));
    EXPECT_EQ(display->tool.items, tool.lines);
    EXPECT_EQ(display->caption, "GyroTool");
    EXPECT_EQ(display->colours[TConnectionPainter::cellPc], TConnectionPainter::RED) << "link closed";
    EXPECT_EQ(display->colours[TConnectionPainter::cellTool], TConnectionPainter::RED);
}

// The steps run one after another on the same presenter. The arrangement count rises only when the
// new size gives a layout code different from the current one.
TEST_F(ConnectionPresenterTest, resize_rearrangesOnlyWhenTheLayoutChanges) {
    struct Step {
        int w, h;
        int16_t layout;
        int arrangements; // so far
    } steps[] = {
        {410, 120, TConnectionPainter::lyWide, 1}, // still wide: left alone
        {300, 260, TConnectionPainter::lySquare, 2},
        {310, 250, TConnectionPainter::lySquare, 2},
        {100, 400, TConnectionPainter::lyTall, 3},
    };
    for (const auto& s : steps) {
        display->resize(s.w, s.h);
        EXPECT_EQ(presenter.iGetLayoutCode(), s.layout) << s.w << " x " << s.h;
        EXPECT_EQ(display->arrangements, s.arrangements) << s.w << " x " << s.h;
        // The empty cell spans three columns only in the square layout.
        EXPECT_EQ(display->last.cells[TConnectionPainter::cellEmpty].columnSpan,
                  s.layout == TConnectionPainter::lySquare ? 3 : 1)
            << s.w << " x " << s.h;
    }
}

// The steps build on each other's state. The PC cell follows whether the link is open. The tool
// cell is green only while the state is recoverable and the tool information is complete: one
// success followed by one failure is not recoverable, and three successes with that one failure
// are.
TEST_F(ConnectionPresenterTest, cellColoursFollowTheLinkAndTheTool) {
    ASSERT_TRUE(active.bOpen());
    TConnectionState& state = *active.pGetState();
    struct Step {
        const char* name;
        std::function<void()> change;
        uint32_t pc, toolCell;
    } steps[] = {
        {"open, no read yet: not recoverable", [] {}, TConnectionPainter::GREEN, TConnectionPainter::RED},
        {"one read completed", [&] { state.vReadSucceeded(); }, TConnectionPainter::GREEN,
         TConnectionPainter::GREEN},
        {"a failure after the only success", [&] { state.vReadFailed(); }, TConnectionPainter::GREEN,
         TConnectionPainter::RED},
        {"recovered, tool information incomplete",
         [&] {
             state.vReadSucceeded();
             state.vReadSucceeded();
             tool.complete = false;
         },
         TConnectionPainter::GREEN, TConnectionPainter::RED},
        {"tool information complete", [&] { tool.complete = true; }, TConnectionPainter::GREEN,
         TConnectionPainter::GREEN},
        {"link closed", [&] { active.bClose(); }, TConnectionPainter::RED, TConnectionPainter::RED},
    };
    for (const auto& s : steps) {
        s.change();
        presenter.vRefresh();
        EXPECT_EQ(display->colours[TConnectionPainter::cellPc], s.pc) << s.name;
        EXPECT_EQ(display->colours[TConnectionPainter::cellTool], s.toolCell) << s.name;
    }
}

// The worker asks for the refresh, and the test thread acts as the GUI thread by serving queued
// work until the worker sets done. The fill must therefore happen on the test thread, and the PC
// list shows "Direct" from the link opened above.
TEST_F(ConnectionPresenterTest, refreshSynchronized_fromAWorker_runsOnTheGuiThread) {
    ASSERT_TRUE(active.bOpen());
    tool.lines = {"SN: QZ1-0002"};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        presenter.vRefreshSynchronized();
        done = true;
    });
    kvtest::serveUntilDoneOrAbort(done);
    worker.join();
    EXPECT_EQ(tool.filledOn, std::this_thread::get_id());
    EXPECT_EQ(display->tool.items, tool.lines);
    EXPECT_EQ(display->pc.items[1], "Direct");
}

} // namespace
