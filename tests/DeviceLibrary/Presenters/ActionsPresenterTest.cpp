// The wireline actions presenter over recording actions and the controller's
// tool thread with recording tool actions: captions, enabled states and
// tags as a table over tool states, connection, busy mark, tool model and
// automatic accelerometer updates; what executing each command queues; a
// survey start refused by invalid settings; and a presenter that outlives
// the controller's tool thread. The test thread is the GUI thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../QZCommunicators/ToolThreadTestSupport.h"
#include "DeviceLibrary/DeviceSettings/OptionSettings.h"
#include "DeviceLibrary/DeviceSettings/SettingsManager.h"
#include "DeviceLibrary/DeviceSettings/SurveySettings.h"
#include "DeviceLibrary/DeviceSettings/TimerSettings.h"
#include "DeviceLibrary/Presenters/ActionsPresenter.h"
#include "DeviceLibrary/Support/MXLock.h"
#include "DeviceLibrary/ToolInfo/QZTool.h"
#include "support/FakeActionControl.h"

namespace {

using kvtest::FakeActionControl;
using toolthreadtest::Rig;
using W = TWirelineActionsPresenter;

/// The presenter over five recording actions, bound as the main window does.
struct Bound {
    // Binds the actions in the order survey, measurement, last, accelerometer, continuous gyro.
    // presenter is declared last, so it is destroyed first and takes its handlers off while the
    // actions still exist.
    explicit Bound(IGyroToolPresenter& controller) : presenter(controller) {
        presenter.vSetActions(survey, measurement, last, accel, contGyro);
    }
    std::shared_ptr<FakeActionControl> survey = std::make_shared<FakeActionControl>();
    std::shared_ptr<FakeActionControl> measurement = std::make_shared<FakeActionControl>();
    std::shared_ptr<FakeActionControl> last = std::make_shared<FakeActionControl>();
    std::shared_ptr<FakeActionControl> accel = std::make_shared<FakeActionControl>();
    std::shared_ptr<FakeActionControl> contGyro = std::make_shared<FakeActionControl>();
    W presenter;
};

// Returns the factory's names from index before on, that is, the requests made since that count
// was taken. before must not exceed the current size.
std::vector<std::string> madeSince(Rig& rig, size_t before) {
    const auto made = rig.factory->made();
    return {made.begin() + static_cast<long>(before), made.end()};
}

// Sets the automatic accelerometer update flag under the timer settings' own mutex.
void setAccelUpdates(TSettingsManager& settings, bool on) {
    TTimerSettings& timers = *settings.TimerSettings;
    TMXLock lock(timers.GetMutex());
    timers.AccelUpdates = on;
}

// A measurement long enough not to end while a row is checked.
constexpr int32_t kLongMeasurement = 1000000;

// Each row sets the connection, rebuilds the tool state, calls vUpdate once and checks all five
// actions. In these rows, not being connected or being busy disables every action. START captions
// carry tag 0 and STOP captions tag 1. A continuous tool always shows the last action as
// NOT_AVAILABLE, and accelerometer updates switched on disable the accelerometer action.
// Continuous gyro is enabled only for a connected, idle continuous tool in a wireline survey.
TEST(WirelineActionsPresenterTest, enableRulesCaptionsAndTagsFollowTheToolState) {
    enum Survey { None, WirelineIdle, WirelineMeasuring, MemoryIdle, MemoryMeasuring };
    struct Expect {
        bool on;
        const char* caption;
        int tag; ///< -1: not checked
    };
    struct Case {
        const char* name;
        bool connected;
        bool busy;
        Survey survey;
        bool measurementNumber;
        bool continuousTool;
        bool accelUpdates;
        Expect survey_, measurement, last, accel, contGyro;
    };
    // The last-north-seeking action disabled with its usual caption and its tag unchecked.
    const Expect off{false, W::LAST_NORTH_SEEKING, -1};
    // clang-format off
    const Case cases[] = {
        // name, connected, busy, survey, measurement number, continuous tool, accelerometer updates;
        // then {enabled, caption, tag} of survey, measurement, last, accelerometer, continuous gyro
        {"not connected, no survey",                 false, false, None,              false, false, false, {false, W::START_SURVEY, 0}, {false, W::START_MEASUREMENT, 0}, off,                               {false, W::ACCEL_UPDATE, -1}, {false, W::CONT_GYRO_UPDATE, -1}},
        {"not connected, wireline survey idle",      false, false, WirelineIdle,      true,  true,  false, {false, W::STOP_SURVEY, 1},  {false, W::START_MEASUREMENT, 0}, {false, W::NOT_AVAILABLE, -1},     {false, W::ACCEL_UPDATE, -1}, {false, W::CONT_GYRO_UPDATE, -1}},
        {"busy, wireline survey idle",               true,  true,  WirelineIdle,      true,  true,  false, {false, W::STOP_SURVEY, 1},  {false, W::START_MEASUREMENT, 0}, {false, W::NOT_AVAILABLE, -1},     {false, W::ACCEL_UPDATE, -1}, {false, W::CONT_GYRO_UPDATE, -1}},
        {"busy, wireline measurement",               true,  true,  WirelineMeasuring, true,  false, false, {false, W::STOP_SURVEY, 1},  {false, W::STOP_MEASUREMENT, 1},  off,                               {false, W::ACCEL_UPDATE, -1}, {false, W::CONT_GYRO_UPDATE, -1}},
        {"no survey",                                true,  false, None,              true,  false, false, {true, W::START_SURVEY, 0},  {false, W::START_MEASUREMENT, 0}, off,                               {false, W::ACCEL_UPDATE, -1}, {false, W::CONT_GYRO_UPDATE, -1}},
        {"wireline survey idle, no measurement yet", true,  false, WirelineIdle,      false, false, false, {true, W::STOP_SURVEY, 1},   {true, W::START_MEASUREMENT, 0},  off,                               {true, W::ACCEL_UPDATE, -1},  {false, W::CONT_GYRO_UPDATE, -1}},
        {"wireline survey idle after a measurement", true,  false, WirelineIdle,      true,  false, false, {true, W::STOP_SURVEY, 1},   {true, W::START_MEASUREMENT, 0},  {true, W::LAST_NORTH_SEEKING, -1}, {true, W::ACCEL_UPDATE, -1},  {false, W::CONT_GYRO_UPDATE, -1}},
        {"wireline measurement running",             true,  false, WirelineMeasuring, true,  false, false, {false, W::STOP_SURVEY, 1},  {true, W::STOP_MEASUREMENT, 1},   {true, W::LAST_NORTH_SEEKING, -1}, {false, W::ACCEL_UPDATE, -1}, {false, W::CONT_GYRO_UPDATE, -1}},
        {"memory survey idle",                       true,  false, MemoryIdle,        false, false, false, {false, W::STOP_SURVEY, 1},  {true, W::START_MEASUREMENT, 0},  off,                               {true, W::ACCEL_UPDATE, -1},  {false, W::CONT_GYRO_UPDATE, -1}},
        {"memory survey measuring",                  true,  false, MemoryMeasuring,   true,  false, false, {false, W::STOP_SURVEY, 1},  {false, W::STOP_MEASUREMENT, 1},  off,                               {false, W::ACCEL_UPDATE, -1}, {false, W::CONT_GYRO_UPDATE, -1}},
        {"automatic accelerometer updates on",       true,  false, WirelineIdle,      false, true,  true,  {true, W::STOP_SURVEY, 1},   {true, W::START_MEASUREMENT, 0},  {false, W::NOT_AVAILABLE, -1},     {false, W::ACCEL_UPDATE, -1}, {false, W::CONT_GYRO_UPDATE, -1}},
        {"continuous tool, survey idle",             true,  false, WirelineIdle,      true,  true,  false, {true, W::STOP_SURVEY, 1},   {true, W::START_MEASUREMENT, 0},  {false, W::NOT_AVAILABLE, -1},     {true, W::ACCEL_UPDATE, -1},  {true, W::CONT_GYRO_UPDATE, -1}},
        {"continuous tool, no survey",               true,  false, None,              false, true,  false, {true, W::START_SURVEY, 0},  {false, W::START_MEASUREMENT, 0}, {false, W::NOT_AVAILABLE, -1},     {false, W::ACCEL_UPDATE, -1}, {false, W::CONT_GYRO_UPDATE, -1}},
    };
    // clang-format on

    Rig rig;
    rig.api->addDevice("VRK 2DNSGyro", "GY1");
    TQZTool& tool = rig.controller->tool();
    Bound bound(*rig.controller);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The link is opened or closed per row, since earlier rows may have left it either way.
        TActiveConnection& link = *rig.controller->pGetActiveConnection();
        if (c.connected)
            ASSERT_TRUE(link.bOpen());
        else
            link.bClose();
        // The qualified call runs TQZState's own vReset, so each row starts from a reset state
        // rather than from the previous row's.
        tool.TQZState::vReset();
        // The serial chosen here is what makes a row a continuous tool. The other digest values
        // are the same in every row.
        tool.vSetDigest(c.continuousTool ? "QZX01234" : "GY101234", 4.2, 2.0, 10.0, 0, 0, 0);
        switch (c.survey) {
        case None:
            break;
        case WirelineIdle:
            tool.vStartSurvey(true);
            break;
        case WirelineMeasuring:
            tool.vStartSurvey(true);
            // kLongMeasurement keeps the measurement running while the row is checked.
            tool.vStartWirelineMeasurement(kLongMeasurement);
            break;
        case MemoryIdle:
            tool.vStartSurvey(false);
            break;
        case MemoryMeasuring:
            // A memory measurement is set up by setting the survey state and measurement kind
            // directly.
            tool.vStartSurvey(false);
            tool.vSetSurveyState(ssMeasuring);
            tool.vSetMeasurementKind(mkMemory);
            break;
        }
        if (c.measurementNumber)
            tool.vSetMeasurementNumber(7);
        tool.vSetBusy(c.busy);
        setAccelUpdates(rig.controller->settingsManager(), c.accelUpdates);

        bound.presenter.vUpdate();

        const std::pair<const char*, const FakeActionControl*> actions[] = {
            {"survey", bound.survey.get()},
            {"measurement", bound.measurement.get()},
            {"last north-seeking", bound.last.get()},
            {"accelerometer", bound.accel.get()},
            {"continuous gyro", bound.contGyro.get()},
        };
        const Expect* expects[] = {&c.survey_, &c.measurement, &c.last, &c.accel, &c.contGyro};
        // actions and expects are in the same order, so index i pairs each action with its
        // expectation.
        for (size_t i = 0; i < 5; ++i) {
            const FakeActionControl& action = *actions[i].second;
            const Expect& expect = *expects[i];
            EXPECT_EQ(action.isEnabled(), expect.on) << actions[i].first;
            EXPECT_EQ(action.caption(), expect.caption) << actions[i].first;
            if (expect.tag >= 0) {
                EXPECT_EQ(action.tag(), expect.tag) << actions[i].first;
            }
        }
    }
    tool.TQZState::vReset();
}

// Each case puts the tool in a state where the action is enabled, then triggers it. The requests
// made since the trigger must be exactly the one named.
TEST(WirelineActionsPresenterTest, executingACommandQueuesItsRequest) {
    struct Case {
        const char* name;
        std::function<void(TQZTool&)> state;
        std::function<FakeActionControl&(Bound&)> action;
        std::vector<std::string> queued;
    } cases[] = {
        {"stop survey",
         [](TQZTool& t) { t.vStartSurvey(true); },
         [](Bound& b) -> FakeActionControl& { return *b.survey; },
         {"StopSurvey"}},
        {"start measurement",
         [](TQZTool& t) { t.vStartSurvey(true); },
         [](Bound& b) -> FakeActionControl& { return *b.measurement; },
         {"StartWirelineMeasurement"}},
        {"stop measurement",
         [](TQZTool& t) {
             t.vStartSurvey(true);
             t.vStartWirelineMeasurement(kLongMeasurement);
             t.vSetMeasurementNumber(3);
         },
         [](Bound& b) -> FakeActionControl& { return *b.measurement; },
         {"StopWirelineMeasurement"}},
        {"last north-seeking",
         [](TQZTool& t) {
             t.vStartSurvey(true);
             t.vSetMeasurementNumber(3);
         },
         [](Bound& b) -> FakeActionControl& { return *b.last; },
         {"LastGyroData"}},
        {"accelerometer update",
         [](TQZTool& t) { t.vStartSurvey(true); },
         [](Bound& b) -> FakeActionControl& { return *b.accel; },
         {"AccelData"}},
        {"continuous gyro update",
         [](TQZTool& t) {
             // This digest is needed for the continuous gyro action to be enabled, which the
             // ASSERT_TRUE below requires.
             t.vSetDigest("HM100001", 4.2, 2.0, 10.0, 0, 0, 0);
             t.vStartSurvey(true);
         },
         [](Bound& b) -> FakeActionControl& { return *b.contGyro; },
         {"ContinuousUpdate"}},
    };
    Rig rig;
    rig.openUsb();
    TQZTool& tool = rig.controller->tool();
    Bound bound(*rig.controller);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tool.TQZState::vReset();
        c.state(tool);
        bound.presenter.vUpdate();
        FakeActionControl& action = c.action(bound);
        ASSERT_TRUE(action.isEnabled());
        const size_t before = rig.factory->made().size();
        // trigger runs the handler the presenter installed on the action.
        action.trigger();
        EXPECT_EQ(madeSince(rig, before), c.queued);
    }
    tool.TQZState::vReset();
}

TEST(WirelineActionsPresenterTest, startingASurveyChecksTheSettingsFirst) {
    Rig rig;
    rig.openUsb();
    TSettingsManager& settings = rig.controller->settingsManager();
    Bound bound(*rig.controller);
    bound.presenter.vUpdate();
    ASSERT_TRUE(bound.survey->isEnabled());
    ASSERT_EQ(bound.survey->tag(), 0);

    // No survey name and no latitude yet: nothing is queued, the controller
    // is told once.
    size_t before = rig.factory->made().size();
    bound.survey->trigger();
    EXPECT_TRUE(madeSince(rig, before).empty());
    const auto invalidCodes = [&] {
        const auto codes = rig.controller->handledCodes();
        // Counts PA_INVALID_SETTINGS among the codes the controller has handled so far.
        return std::count(codes.begin(), codes.end(), PA_INVALID_SETTINGS);
    };
    // The code is waited for with rig.until before counting, then it must appear exactly once.
    ASSERT_TRUE(rig.until([&] { return invalidCodes() >= 1; }));
    EXPECT_EQ(invalidCodes(), 1);

    // Valid settings: the start is queued and the poll's periodic counts
    // begin again.
    settings.OptionSettings->vSetSurveyDataDirectory(rig.dir.path());
    // A data directory, a survey name and a latitude of 52.5 make the settings valid for the
    // second start.
    settings.OptionSettings->vSetSurveyName("Check 12");
    ASSERT_TRUE(settings.SurveySettings->bSetLatitudeText("52.5"));
    {
        TMXLock lock(settings.TimerSettings->GetMutex());
        // A nonzero tick count is set under the timer mutex. After the start it must read 0.
        settings.TimerSettings->TickCount = 37;
    }
    before = rig.factory->made().size();
    bound.survey->trigger();
    EXPECT_EQ(madeSince(rig, before), std::vector<std::string>{"StartSurvey"});
    EXPECT_EQ(locked(settings.TimerSettings->GetMutex(), [&] { return settings.TimerSettings->TickCount; }),
              0);
    // The valid start raises no second invalid-settings code.
    EXPECT_EQ(invalidCodes(), 1);
}

TEST(WirelineActionsPresenterTest, nothingBeforeTheActionsAreBoundOrAfterTheControllerHasExited) {
    Rig rig;
    rig.openUsb();
    // Without vSetActions there are no actions to update, and vUpdate must not throw.
    W unbound(*rig.controller);
    EXPECT_NO_THROW(unbound.vUpdate());

    Bound bound(*rig.controller);
    bound.presenter.vUpdate();
    ASSERT_TRUE(bound.survey->isEnabled());
    rig.controller->vShutdown();

    // The tool thread is gone: every command is disabled, and a handler run
    // all the same queues nothing and does not crash.
    bound.presenter.vUpdate();
    for (const auto* action : {bound.survey.get(), bound.measurement.get(), bound.last.get(),
                               bound.accel.get(), bound.contGyro.get()}) {
        EXPECT_FALSE(action->isEnabled()) << action->caption();
        // The handlers stay set after shutdown, so calling them directly checks that a handler run
        // at that point is harmless.
        ASSERT_TRUE(action->handler) << action->caption();
        EXPECT_NO_THROW(action->handler());
    }
}

// One action may fill several slots. After the presenter is freed, both survey and the shared
// others action have no handler.
TEST(WirelineActionsPresenterTest, freeingThePresenterTakesItsHandlersOffTheActions) {
    Rig rig;
    auto survey = std::make_shared<FakeActionControl>();
    auto others = std::make_shared<FakeActionControl>();
    {
        W presenter(*rig.controller);
        presenter.vSetActions(survey, others, others, others, others);
        EXPECT_TRUE(survey->handler);
    }
    EXPECT_FALSE(survey->handler);
    EXPECT_FALSE(others->handler);
}

} // namespace
