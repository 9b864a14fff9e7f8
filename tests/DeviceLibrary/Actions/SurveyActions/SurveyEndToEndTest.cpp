// A wireline survey end to end against the simulated tool: the link opened,
// the survey started through its window (the parameter prompts answered),
// three measurements that become stations with the simulated orientation's
// angles and the simulated encoder's depths, the survey data file on disk
// after each, and the survey stopped. Once over a pseudo-terminal with the
// real serial transport, once through the fake USB driver and the simulated
// modem pair. Then a tool unplugged in the middle of a measurement.
#include <gtest/gtest.h>

#include <set>

#include "DeviceLibrary/Actions/SurveyActions/SurveyTestSupport.h"
#include "DeviceLibrary/Connections/ConnectionState.h"
#include "DeviceLibrary/Public/ModemCommunicator.h"
#include "DeviceLibrary/SurveyData/CompassStation.h"
#include "DeviceLibrary/ToolInfo/QZTool.h"
#include "Platform/Json.h"
#include "support/TestSupport.h"
#include "tools/sim/ForwardModel.h"

namespace {

using namespace surveytest;

/// Stations in the survey data file on disk (-1: no readable file).
int stationsOnDisk(const std::string& path) {
    const auto root = plat::parseJsonObject(kvtest::readAll(path));
    if (!root || !root->getArray("NS Stations"))
        return -1;
    return static_cast<int>(root->getArray("NS Stations")->count());
}

/// Start, three measurements, stop; every station checked against the truth.
void surveyThreeStations(Rig& rig) {
    ASSERT_TRUE(rig.startSurvey()) << rig.windows->allLines();
    EXPECT_TRUE(rig.windows->hasLine("SParameters sent.")) << rig.windows->allLines();
    EXPECT_TRUE(rig.windows->hasLine("SSurvey started.")) << rig.windows->allLines();
    EXPECT_TRUE(rig.shown("Wireline Survey started. Ready to take measurements."));
    EXPECT_TRUE(rig.controller->depthTracker().bIsTracking());
    const kvsim::TerminalRecord record = rig.tool.terminalRecord();
    EXPECT_EQ(record.surveyStarts, 1);
    ASSERT_EQ(record.surveyAnswers.size(), rig.options.tool.surveyPrompts.size());
    EXPECT_EQ(record.surveyAnswers[0].second, "Rig Survey" + std::string(22, ' '));
    EXPECT_FALSE(rig.tool.config().atTerminal) << "the tool surveys";

    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE("measurement " + std::to_string(i));
        rig.lowerTool();
        ASSERT_TRUE(rig.measure());
        EXPECT_EQ(stationsOnDisk(rig.surveyFile()), i) << "saved after each measurement";
        EXPECT_EQ(rig.qzTool().iGetMeasurementNumber(), i);
    }

    const kvsim::ExpectedSolution truth =
        kvsim::expectedSolution(rig.options.tool.latitude, rig.options.tool.orientation);
    const auto stations = rig.data().GetNSStations();
    ASSERT_EQ(stations.size(), 3u);
    const auto log = rig.data().GetTimeDepthLog();
    std::set<double> depths;
    for (const auto& [time, station] : stations) {
        SCOPED_TRACE("station " + std::to_string(station.iGetStationNumber()));
        EXPECT_LT(angleDiffDeg(station.dGetAzimuth(), rig.options.tool.orientation.azimuth), 0.02);
        EXPECT_NEAR(station.dGetInclination(), rig.options.tool.orientation.inclination, 1e-5);
        EXPECT_LT(angleDiffDeg(station.dGetGravTF(), truth.gravityToolFace), 1e-3);
        EXPECT_LT(angleDiffDeg(station.dGetGyroTF(), truth.gyroToolFace), 0.05);
        ASSERT_EQ(log.count(time), 1u) << "its depth is logged at its time";
        EXPECT_DOUBLE_EQ(station.dGetDepth(), log.at(time));
        depths.insert(station.dGetDepth());
    }
    EXPECT_EQ(depths.size(), 3u) << "the encoder moved between the measurements";
    EXPECT_GT(*depths.begin(), 0.0);

    rig.stopSurvey();
    EXPECT_TRUE(rig.shown("Survey stopped."));
    EXPECT_TRUE(rig.qzTool().bIsNotSurveying());
    EXPECT_FALSE(rig.controller->depthTracker().bIsTracking());
    EXPECT_TRUE(rig.tool.config().atTerminal);
    EXPECT_EQ(stationsOnDisk(rig.surveyFile()), 3);
}

TEST(SurveyEndToEnd, overAPseudoTerminal_threeStationsOnDiskThenStopped) {
    RigOptions o;
    o.transport = Transport::SerialPty;
    o.speedUp = 10;
    Rig rig(o);
    ASSERT_TRUE(rig.open());
    surveyThreeStations(rig);
    EXPECT_EQ(rig.tool.complementErrors(), 0);
}

TEST(SurveyEndToEnd, throughTheModemsOnUsb_threeStationsOnDiskThenStopped) {
    RigOptions o;
    o.transport = Transport::UsbThroughModems;
    Rig rig(o);
    ASSERT_TRUE(rig.open());
    // The link learns that it runs through modems from their status.
    rig.onToolThread([](ICommunicator* comm) { TModemCommunicator::bUpdateModemStatus(comm, nullptr); });
    ASSERT_TRUE(rig.controller->pGetActiveConnection()->pGetState()->bIsModem());
    surveyThreeStations(rig);
    // Each measurement start read the modems' status again.
    const std::string modemCommands = rig.pair->commands();
    EXPECT_EQ(std::count(modemCommands.begin(), modemCommands.end(), 'S'), 4) << modemCommands;
}

TEST(SurveyEndToEnd, unpluggedInAMeasurement_oneErrorStationsKeptAndConnectsAgain) {
    RigOptions o;
    o.transport = Transport::SerialPty;
    o.speedUp = 10;
    o.tool.measurementDelayMs = 3000; // real time: the line goes while the tool measures
    Rig rig(o);
    ASSERT_TRUE(rig.open());
    ASSERT_TRUE(rig.startSurvey()) << rig.windows->allLines();
    auto c = rig.tool.config();
    c.measurementDelayMs = 200;
    rig.tool.setConfig(c);
    ASSERT_TRUE(rig.measure());
    ASSERT_TRUE(rig.measure());
    ASSERT_EQ(stationsOnDisk(rig.surveyFile()), 2);

    c.measurementDelayMs = 600000;
    rig.tool.setConfig(c);
    const size_t shownBefore = rig.texts().size();
    rig.controller->vStartWirelineMeasurement();
    ASSERT_TRUE(rig.until([&] { return rig.qzTool().bIsMeasuring(); }));
    rig.host->stop(); // the device side of the line is gone

    // The measurement ends at its time limit; what follows must not pile up
    // errors for the operator.
    ASSERT_TRUE(rig.until([&] { return !rig.qzTool().bIsMeasuring(); }));
    ASSERT_TRUE(rig.settled());
    const std::vector<std::string> all = rig.texts();
    const std::vector<std::string> after(all.begin() + static_cast<long>(shownBefore), all.end());
    std::string shown;
    for (const auto& t : after)
        shown += t + "\n";
    const auto isError = [](const std::string& t) {
        return t.find("rror") != std::string::npos || t.find("Unable") != std::string::npos ||
               t.find("Could not") != std::string::npos || t.find("Not Connected") != std::string::npos ||
               t.find("Failed") != std::string::npos;
    };
    EXPECT_EQ(std::count_if(after.begin(), after.end(), isError), 1) << shown;
    EXPECT_EQ(stationsOnDisk(rig.surveyFile()), 2) << "the stations taken are on disk";
    EXPECT_EQ(rig.data().iGetNSStationCount(), 2u);

    // The tool is plugged in again (a new line) and the program connects.
    rig.controller->pGetActiveConnection()->bClose();
    rig.vStartPty();
    c.measurementDelayMs = 200;
    rig.tool.setConfig(c);
    ASSERT_TRUE(rig.open());
    ASSERT_TRUE(rig.measure()) << "the survey goes on";
    EXPECT_EQ(stationsOnDisk(rig.surveyFile()), 3);
}

} // namespace
