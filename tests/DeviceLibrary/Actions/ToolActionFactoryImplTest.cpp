// The factory's survey and measurement actions: each refuses to run in the
// tool states its texts name (with that text, or silently where the poll
// asks again), runs in the others, and copies itself as its own class.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "DeviceLibrary/Actions/SurveyActions/SurveyTestSupport.h"
#include "DeviceLibrary/SurveyData/NSStation.h"
#include "DeviceLibrary/ToolInfo/QZTool.h"

namespace {

using namespace surveytest;

enum State { NoSurvey, Idle, Measuring };

const char* stateName(State s) {
    return s == NoSurvey ? "no survey" : s == Idle ? "survey idle" : "measuring";
}

void setState(TQZTool& tool, State s) {
    tool.vStopSurvey();
    if (s == NoSurvey)
        return;
    tool.vStartSurvey(true);
    if (s == Measuring)
        tool.vStartWirelineMeasurement(30);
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

} // namespace
