// The program's action factory behind the controller, end to end: the
// controller queues a connect, the tool thread runs the real action, which
// has the GUI thread (this test) run the auto-connect window while it waits.
// Over a pseudo-terminal with the real serial transport, a direct tool is
// connected, then unplugged in the middle of a second connect (one error
// line, and the program connects again once it is back); through the fake
// USB driver, a serial device arriving connects the tool behind the
// simulated modem pair. Time runs faster than real time. And the
// factory's survey and measurement actions: each refuses to run in the tool
// states its texts name (with that text, or silently where the poll asks
// again), runs in the others, and copies itself as its own class.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DeviceLibrary/Actions/SurveyActions/SurveyTestSupport.h"
#include "DeviceLibrary/Actions/ToolActionFactoryImpl.h"
#include "DeviceLibrary/Connections/Communicator.h"
#include "DeviceLibrary/LongProgress/AutoConnect/AutoConnectTexts.h"
#include "DeviceLibrary/Presenters/GyroToolPresenter.h"
#include "DeviceLibrary/QZCommunicators/QZThreadPresenter.h"
#include "DeviceLibrary/SurveyData/NSStation.h"
#include "DeviceLibrary/ToolInfo/QZTool.h"
#include "Platform/Testing/FakeDeviceMonitor.h"
#include "support/SimToolBench.h"

namespace {

using namespace surveytest;

TEST(ToolActionFactoryEndToEnd, serialOverAPseudoTerminal_connectsSurvivesAnUnplugAndConnectsAgain) {
    Rig rig(program(Transport::SerialPty));
    rig.dialogs.answer(Autoconnectrs::_AskUserConnectionTitle, {plat::IDNO});
    const std::string port = "COM" + std::to_string(Rig::PTY_PORT);

    ASSERT_TRUE(rig.autoConnect()) << rig.windows->allLines();
    EXPECT_EQ(rig.windows->ports, std::vector<std::string>{port});
    EXPECT_TRUE(rig.comm()->bIsSerial());
    EXPECT_EQ(rig.comm()->sGetPortName(), port);
    EXPECT_TRUE(rig.qzTool().bHasToolDetails());
    EXPECT_EQ(rig.count("Serial Auto-Connect failed."), 0);

    // The tool is unplugged while the operator answers the question of the
    // second connect.
    rig.dialogs.onBox(Autoconnectrs::_AskUserConnectionTitle, [&] { rig.host->stop(); });
    EXPECT_FALSE(rig.autoConnect()) << rig.windows->allLines();
    const auto& lines = rig.windows->lines();
    const auto errors = std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
        return l.rfind("F ", 0) == 0 && l != "F Connection not established." && l != "F Finished." &&
               l != "F ";
    });
    EXPECT_EQ(errors, 1) << "one clear error\n" << rig.windows->allLines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.rfind("F Unexpected Error Occured: ", 0) == 0;
    })) << rig.windows->allLines();

    // Plugged in again (a new device path under the same port name).
    rig.dialogs.onBox(Autoconnectrs::_AskUserConnectionTitle, [] {});
    rig.vStartPty();
    ASSERT_TRUE(rig.autoConnect()) << rig.windows->allLines();
    EXPECT_EQ(rig.windows->succeeded, (std::vector<bool>{true, false, true}));
    EXPECT_TRUE(rig.comm()->bIsOpen());
}

TEST(ToolActionFactoryEndToEnd, usbWithTheModemPair_aSerialDeviceArrivingConnectsTheTool) {
    Rig rig(program(Transport::UsbThroughModems));
    // The wireline interface's serial side shows up while nothing is open.
    rig.monitor->arrive("COM3");
    ASSERT_TRUE(rig.until([&] { return rig.shown("Finished auto-connect."); })) << rig.windows->allLines();
    EXPECT_GE(rig.count("Waiting: 4 seconds."), 1) << "the tool was given time to start";
    EXPECT_EQ(rig.windows->ports, std::vector<std::string>{AUTO_CONNECT_KEEP_LINK});
    EXPECT_EQ(rig.windows->succeeded, std::vector<bool>{true}) << rig.windows->allLines();
    EXPECT_TRUE(rig.comm()->bIsD2XX());
    EXPECT_TRUE(rig.comm()->bIsOpen());
    EXPECT_TRUE(rig.qzTool().bHasToolDetails());
    EXPECT_NE(rig.pair->commands().find('S'), std::string::npos) << "the modems were asked for their status";

    // Connected: a second arrival queues nothing.
    ASSERT_TRUE(rig.until([&] { return rig.thread().iCount() == 0; }));
    rig.monitor->arrive("COM4");
    EXPECT_TRUE(rig.until([&] { return rig.count("Device Added") == 2; }));
    EXPECT_EQ(rig.thread().iCount(), 0u);
}

} // namespace

namespace surveyrefusals {

using namespace surveytest;

enum State { NoSurvey, Idle, Measuring };

const char* stateName(State s) {
    return s == NoSurvey ? "no survey" : s == Idle ? "survey idle" : "measuring";
}

// The tool thread ends a wireline measurement whose time is up and asks for
// the last gyro data, whose text would land among the row's texts: the
// measurement must outlast every row on the rig's sped-up clock, however
// slowly a loaded machine runs the test.
constexpr int32_t NEVER_ENDING_S = 1000000;

void setState(TQZTool& tool, State s) {
    tool.vStopSurvey();
    if (s == NoSurvey)
        return;
    tool.vStartSurvey(true);
    if (s == Measuring)
        tool.vStartWirelineMeasurement(NEVER_ENDING_S);
}

TEST(ToolActionFactory, surveyActions_refuseInTheStatesTheirTextsName) {
    Rig rig;
    TToolActionFactory& f = *rig.factory;
    TProgressView& view = rig.controller->progressView();
    TQZTool* tool = &rig.qzTool();
    IGyroToolPresenter& controller = *rig.controller;
    const auto comm = rig.comm();
    using Make = std::function<IToolActionFactory::TAction()>;
    const Make startMeasurement = [&] {
        return f.pStartWirelineMeasurement(rig.thread().connectionManager(), tool, controller, view);
    };
    const Make read = [&] { return f.pReadNSMeasurement(comm, view, rig.thread(), controller, tool); };
    const Make stopMeasurement = [&] { return f.pStopWirelineMeasurement(comm, view, tool); };
    const Make lastGyro = [&] { return f.pLastGyroData(comm, tool, controller, view); };
    const Make startSurvey = [&] {
        return f.pStartSurvey(comm, view, tool, rig.data(), rig.controller->depthTracker(), rig.settings());
    };
    const Make stopSurvey = [&] { return f.pStopSurvey(comm, view, tool, controller); };
    const Make update = [&] { return f.pUpdateSurveySettings(comm, view, tool, rig.data(), rig.settings()); };
    const Make accel = [&] { return f.pAccelData(comm, view, tool, controller); };
    const Make continuous = [&] { return f.pContinuousUpdate(comm, view, tool, controller); };

    const std::string notSurveying = "Measurements can only be made during a survey.";
    const std::string noData = "No NS Measurement data to receive. Start a measurement to collect data.";
    const std::string started = "Survey has already been started. Stop survey to restart.";
    const struct {
        const char* action;
        Make make;
        State state;
        bool runs;
        std::string text;    // shown when refused; empty: refused silently
        bool station = true; // a north-seeking station is stored
    } rows[] = {
        {"start measurement", startMeasurement, NoSurvey, false, notSurveying},
        {"start measurement", startMeasurement, Idle, true, ""},
        {"start measurement", startMeasurement, Measuring, false, "A measurement is already started."},
        {"read measurement", read, NoSurvey, false, noData},
        {"read measurement", read, Idle, false, noData},
        {"read measurement", read, Measuring, true, ""},
        {"stop measurement", stopMeasurement, Idle, false, "No measurement running."},
        {"stop measurement", stopMeasurement, Measuring, true, ""},
        {"last gyro data", lastGyro, NoSurvey, false, "Can only request last gyro data during a survey."},
        {"last gyro data", lastGyro, Idle, true, ""},
        {"last gyro data", lastGyro, Measuring, true, ""},
        {"start survey", startSurvey, NoSurvey, true, ""},
        {"start survey", startSurvey, Idle, false, started},
        {"start survey", startSurvey, Measuring, false, started},
        {"stop survey", stopSurvey, NoSurvey, false, "A survey must be running to stop it."},
        {"stop survey", stopSurvey, Idle, true, ""},
        {"stop survey", stopSurvey, Measuring, false, "Finish measurement before stopping survey."},
        {"update settings", update, NoSurvey, false,
         "Survey settings can only be updated after survey starts."},
        {"update settings", update, Idle, true, ""},
        {"update settings", update, Measuring, false,
         "Survey settings can't be updated during a measurement."},
        {"accel data", accel, NoSurvey, false, "Can only get accel data during a survey."},
        {"accel data", accel, Idle, true, ""},
        {"accel data", accel, Measuring, false, ""},
        {"continuous update", continuous, NoSurvey, false, ""},
        {"continuous update", continuous, Idle, true, ""},
        {"continuous update", continuous, Measuring, false, ""},
        {"continuous update", continuous, Idle, false, "Collect an NS reference before continuous data.",
         false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.action) + ", " + stateName(row.state) +
                     (row.station ? "" : ", no station"));
        rig.data().vClear();
        if (row.station) {
            TNSStation station;
            station.vSetTimestamp(1700000000);
            rig.data().iAddNSStation(station);
        }
        setState(*tool, row.state);
        const size_t shownBefore = rig.texts().size();
        const IToolActionFactory::TAction action = row.make();
        EXPECT_EQ(action->bCanExecute(tool, &view), row.runs);
        const auto texts = rig.texts();
        if (row.text.empty()) {
            EXPECT_EQ(texts.size(), shownBefore);
        } else {
            ASSERT_EQ(texts.size(), shownBefore + 1);
            EXPECT_EQ(texts.back(), row.text);
        }
        EXPECT_TRUE(TQZActor(action->pClone()).bSameAction(TQZActor(row.make())))
            << "a copy of its own class";
    }
    setState(*tool, NoSurvey);
}

} // namespace surveyrefusals
