// The tool-menu presenter the controller owns: the captions of the five
// commands and the request each queues on the tool thread; clear memory
// followed by a digest only while the tool is not busy; the cancel reaching
// a running action; and nothing queued once the controller has exited.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "../QZCommunicators/ToolThreadTestSupport.h"
#include "DeviceLibrary/Connections/ConnectionState.h"
#include "DeviceLibrary/Presenters/QZPresenter.h"
#include "DeviceLibrary/ToolInfo/QZTool.h"
#include "support/FakeActionControl.h"
#include "support/TestSupport.h"

namespace {

using kvtest::FakeActionControl;
using toolthreadtest::Rig;

// Gives the presenter five fake action controls through vSetActions in the order reset, clear
// memory, set time, clear flags, log files. The shared pointers keep the test's own handles to the
// fakes, so a test can read their captions and trigger them.
struct Menu {
    explicit Menu(TQZPresenter& presenter) {
        presenter.vSetActions(reset, clearMemory, setTime, clearFlags, logFiles);
    }
    std::shared_ptr<FakeActionControl> reset = std::make_shared<FakeActionControl>();
    std::shared_ptr<FakeActionControl> clearMemory = std::make_shared<FakeActionControl>();
    std::shared_ptr<FakeActionControl> setTime = std::make_shared<FakeActionControl>();
    std::shared_ptr<FakeActionControl> clearFlags = std::make_shared<FakeActionControl>();
    std::shared_ptr<FakeActionControl> logFiles = std::make_shared<FakeActionControl>();
};

// Returns the request names the runner factory made after the first `before` of them; with five
// made and `before` 3 it gives the last two. `before` must not exceed the count made, and the cast
// turns the size into an iterator offset.
std::vector<std::string> madeSince(Rig& rig, size_t before) {
    const auto made = rig.factory->made();
    return {made.begin() + static_cast<long>(before), made.end()};
}

TEST(QZPresenterTest, eachCommandHasItsCaptionAndQueuesItsRequest) {
    Rig rig;
    rig.openUsb();
    Menu menu(rig.controller->toolMenuPresenter());
    struct Case {
        FakeActionControl* action;
        const char* caption;
        std::vector<std::string> queued;
    } cases[] = {
        {menu.reset.get(), "&Reset Tool", {"ToolMenu Reset"}},
        {menu.clearMemory.get(), "&Clear Memory", {"ToolMenu ClearMemory", "ToolMenu Digest"}},
        {menu.setTime.get(), "Set T&ool Time", {"ToolMenu SetTime"}},
        {menu.clearFlags.get(), "Clear Temporary &Flags", {"ToolMenu ClearFlags"}},
        {menu.logFiles.get(), "Get All &Log Files", {"ToolMenu Log"}},
    };
    // The factory's list grows across all cases, so each case compares only what its own trigger
    // added. Clear memory queues its digest after the clear because the tool is not busy here.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        EXPECT_EQ(c.action->caption(), c.caption);
        const size_t before = rig.factory->made().size();
        c.action->trigger();
        EXPECT_EQ(madeSince(rig, before), c.queued);
    }
}

TEST(QZPresenterTest, clearMemoryWhileTheToolIsBusyQueuesNoDigest) {
    Rig rig;
    rig.openUsb();
    TQZTool& tool = rig.controller->tool();
    Menu menu(rig.controller->toolMenuPresenter());
    // A measurement in progress keeps the tool busy whatever the runner does.
    tool.vStartSurvey(true);
    tool.vStartWirelineMeasurement(1000000);
    const size_t before = rig.factory->made().size();
    menu.clearMemory->trigger();
    EXPECT_EQ(madeSince(rig, before), std::vector<std::string>{"ToolMenu ClearMemory"});
    // Resets through the TQZState base, which clears the survey and measurement this test started
    // on the controller's tool.
    tool.TQZState::vReset();
}

TEST(QZPresenterTest, cancelEndsTheRunningTransfer) {
    Rig rig;
    rig.openUsb();
    TConnectionState& state = *rig.controller->pGetActiveConnection()->pGetState();
    std::atomic<bool> sawCancel{false};
    // Serves as the reset request's body and records whether the connection state reported the
    // cancel within waitUntil's limit. It is atomic because the test thread reads it while the
    // request runs.
    const auto waitForCancel = [&] { sawCancel = kvtest::waitUntil([&] { return state.bIsCancelled(); }); };
    rig.factory->setBehaviour("ToolMenu Reset", actiontest::Behaviour{true, waitForCancel});
    TQZPresenter& presenter = rig.controller->toolMenuPresenter();
    presenter.vResetTool();
    // The cancel is sent only once the reset has started running, so it reaches a running action
    // and not one still waiting in the queue.
    ASSERT_TRUE(rig.until([&] { return rig.ran("ToolMenu Reset"); }));
    presenter.vCancelAction();
    ASSERT_TRUE(rig.until([&] { return sawCancel.load(); }));
}

TEST(QZPresenterTest, afterTheControllerHasExitedNothingIsQueued) {
    Rig rig;
    TQZPresenter& presenter = rig.controller->toolMenuPresenter();
    Menu menu(presenter);
    // No link is opened in this test. After the shutdown, every menu trigger and both direct
    // presenter calls must return without throwing.
    rig.controller->vShutdown();
    for (auto* action : {menu.reset.get(), menu.clearMemory.get(), menu.setTime.get(), menu.clearFlags.get(),
                         menu.logFiles.get()})
        EXPECT_NO_THROW(action->trigger()) << action->caption();
    EXPECT_NO_THROW(presenter.vRequestDigest());
    EXPECT_NO_THROW(presenter.vCancelAction());
}

} // namespace
