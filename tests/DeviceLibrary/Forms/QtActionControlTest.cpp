// The QAction adapter the action presenters drive: text, enabled state and
// the tag kept on the action itself; the handler run from the action's own
// trigger (menu, shortcut, button) only while enabled; the handler taken off
// when the adapter goes; an action freed first. Then the two presenters bound
// to real QActions, as the main window binds them: captions and states set,
// and a triggered action queueing its request on the controller's tool
// thread.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <memory>
#include <string>
#include <vector>

#include "../QZCommunicators/ToolThreadTestSupport.h"
#include "DeviceLibrary/Forms/QtActionControl.h"
#include "DeviceLibrary/Presenters/ActionsPresenter.h"
#include "DeviceLibrary/Presenters/QZPresenter.h"
#include "DeviceLibrary/ToolInfo/QZTool.h"

namespace {

TEST(QtActionControlTest, captionEnabledStateAndTagLiveOnTheAction) {
    QAction action;
    TQtActionControl control(&action);
    control.setCaption("Stop NS Measurement");
    control.setEnabled(false);
    control.setTag(1);
    EXPECT_EQ(action.text().toStdString(), "Stop NS Measurement");
    EXPECT_FALSE(action.isEnabled());
    EXPECT_EQ(control.caption(), "Stop NS Measurement");
    EXPECT_FALSE(control.isEnabled());
    TQtActionControl second(&action);
    EXPECT_EQ(second.tag(), 1) << "another adapter over the action reads the same tag";
}

TEST(QtActionControlTest, theHandlerRunsWhenTheActionIsTriggeredWhileEnabled) {
    QMenu menu;
    QAction* action = menu.addAction("Start Wireline Survey");
    TQtActionControl control(action);
    int runs = 0;
    control.setHandler([&] { ++runs; });
    action->trigger(); // as a menu entry, shortcut or button would
    control.trigger();
    EXPECT_EQ(runs, 2);
    control.setEnabled(false);
    action->trigger();
    control.trigger();
    EXPECT_EQ(runs, 2) << "a disabled action runs nothing";
    control.setEnabled(true);
    control.setHandler({});
    control.trigger();
    EXPECT_EQ(runs, 2) << "no handler, nothing runs";
}

TEST(QtActionControlTest, freeingTheAdapterTakesItsHandlerOff) {
    QAction action;
    int runs = 0;
    {
        TQtActionControl control(&action);
        control.setHandler([&] { ++runs; });
    }
    action.trigger();
    EXPECT_EQ(runs, 0);
}

TEST(QtActionControlTest, anActionFreedFirstLeavesAnInertAdapter) {
    auto action = std::make_unique<QAction>();
    TQtActionControl control(action.get());
    control.setTag(1);
    action.reset();
    EXPECT_FALSE(control.isEnabled());
    EXPECT_EQ(control.tag(), 0);
    EXPECT_EQ(control.caption(), "");
    EXPECT_NO_THROW(control.setCaption("x"));
    EXPECT_NO_THROW(control.trigger());
}

std::vector<std::string> madeSince(toolthreadtest::Rig& rig, size_t before) {
    const auto made = rig.factory->made();
    return {made.begin() + static_cast<long>(before), made.end()};
}

TEST(QtActionControlTest, presentersBoundToQActionsQueueTheirRequests) {
    toolthreadtest::Rig rig;
    rig.openUsb();
    TQZTool& tool = rig.controller->tool();
    tool.vStartSurvey(true);

    QAction survey, measurement, last, accel, contGyro;
    TWirelineActionsPresenter wireline(*rig.controller);
    wireline.vSetActions(TQtActionControl::make(&survey), TQtActionControl::make(&measurement),
                         TQtActionControl::make(&last), TQtActionControl::make(&accel),
                         TQtActionControl::make(&contGyro));
    wireline.vUpdate();
    EXPECT_EQ(survey.text().toStdString(), "Stop Wireline Survey");
    EXPECT_EQ(measurement.text().toStdString(), "Start NS Measurement");
    EXPECT_TRUE(measurement.isEnabled());
    size_t before = rig.factory->made().size();
    measurement.trigger();
    EXPECT_EQ(madeSince(rig, before), std::vector<std::string>{"StartWirelineMeasurement"});

    QAction reset, clearMemory, setTime, clearFlags, logFiles;
    rig.controller->toolMenuPresenter().vSetActions(
        TQtActionControl::make(&reset), TQtActionControl::make(&clearMemory),
        TQtActionControl::make(&setTime), TQtActionControl::make(&clearFlags),
        TQtActionControl::make(&logFiles));
    EXPECT_EQ(setTime.text().toStdString(), "Set T&ool Time");
    before = rig.factory->made().size();
    setTime.trigger();
    EXPECT_EQ(madeSince(rig, before), std::vector<std::string>{"ToolMenu SetTime"});
    tool.TQZState::vReset();
}

} // namespace
