// A wireline survey end to end against the simulated tool, driven as the
// operator drives the program: the connect command runs the auto-connect
// window (the tool set up, its calibration read), the survey starts through
// its window (the parameter prompts answered), three measurements become
// stations with the simulated orientation's angles and the simulated
// encoder's depths, the survey data file is on disk after each, and the
// survey stops. Once over a pseudo-terminal with the real serial transport,
// once through the fake USB driver and the simulated modem pair. Then a tool
// unplugged in the middle of a measurement, and connected again.
#include <gtest/gtest.h>

#include <set>

#include "DeviceLibrary/Actions/SurveyActions/SurveyTestSupport.h"
#include "DeviceLibrary/Connections/ConnectionState.h"
#include "DeviceLibrary/LongProgress/AutoConnect/AutoConnectTexts.h"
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

/// The operator's connect command; the auto-connect window sets the tool up
/// and reads its calibration. Only the questions named are asked.
void connect(Rig& rig, const std::vector<std::string>& questions) {
    ASSERT_TRUE(rig.autoConnect()) << rig.windows->allLines();
    EXPECT_EQ(
        rig.windows->missingInOrder({"S Communication synchronized.", "S Tool digest received and processed.",
                                     "S System info updated.", "N Updating calibration",
                                     "S Calibration updated", "S Connection established."}),
        "")
        << rig.windows->allLines();
    EXPECT_TRUE(rig.qzTool().bHasToolDetails());
    EXPECT_TRUE(rig.qzTool().bCalibrationMatchesTool());
    EXPECT_EQ(rig.dialogs.captions(), questions);
}

/// Start, three measurements, stop; every station checked against the truth.
void surveyThreeStations(Rig& rig) {
    ASSERT_TRUE(rig.startSurvey()) << rig.windows->allLines();
    EXPECT_TRUE(rig.windows->hasLine("S Calibration already active.")) << "read by the connect\n"
                                                                       << rig.windows->allLines();
    EXPECT_TRUE(rig.windows->hasLine("S Parameters sent.")) << rig.windows->allLines();
    EXPECT_TRUE(rig.windows->hasLine("S Survey started.")) << rig.windows->allLines();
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
        EXPECT_LT(kvtest::angleDiff(station.dGetAzimuth(), rig.options.tool.orientation.azimuth) / DEG, 0.02);
        EXPECT_NEAR(station.dGetInclination(), rig.options.tool.orientation.inclination, 1e-5);
        EXPECT_LT(kvtest::angleDiff(station.dGetGravTF(), truth.gravityToolFace) / DEG, 1e-3);
        EXPECT_LT(kvtest::angleDiff(station.dGetGyroTF(), truth.gyroToolFace) / DEG, 0.05);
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
    Rig rig(program(Transport::SerialPty));
    // A serial link does not tell whether modems are on it: the operator does.
    rig.dialogs.answer(Autoconnectrs::_AskUserConnectionTitle, {plat::IDNO});
    // The modem status request before the question reaches the tool as
    // noise; from the tool's set-up on, every byte sent is a checked pair.
    int probeNoise = -1;
    rig.dialogs.onBox(Autoconnectrs::_AskUserConnectionTitle,
                      [&] { probeNoise = rig.tool.complementErrors(); });
    connect(rig, {Autoconnectrs::_AskUserConnectionTitle});
    ASSERT_TRUE(rig.comm()->bIsSerial());
    EXPECT_TRUE(rig.comm()->pGetState()->bIsDirect());
    surveyThreeStations(rig);
    EXPECT_EQ(rig.tool.complementErrors(), probeNoise);
}

TEST(SurveyEndToEnd, throughTheModemsOnUsb_threeStationsOnDiskThenStopped) {
    Rig rig(program(Transport::UsbThroughModems));
    connect(rig, {});
    ASSERT_TRUE(rig.comm()->bIsD2XX());
    EXPECT_TRUE(rig.comm()->pGetState()->bIsModem());
    const auto statusRequests = [&] {
        const std::string commands = rig.pair->commands();
        return std::count(commands.begin(), commands.end(), 'S');
    };
    const auto connectRequests = statusRequests();
    EXPECT_GE(connectRequests, 1) << "the connect checked the modems";
    surveyThreeStations(rig);
    EXPECT_EQ(statusRequests() - connectRequests, 3) << "each measurement start checked them again";
}

TEST(SurveyEndToEnd, unpluggedInAMeasurement_oneErrorStationsKeptAndConnectsAgain) {
    Rig rig(program(Transport::SerialPty));
    rig.dialogs.answer(Autoconnectrs::_AskUserConnectionTitle, {plat::IDNO});
    connect(rig, {Autoconnectrs::_AskUserConnectionTitle});
    ASSERT_TRUE(rig.startSurvey()) << rig.windows->allLines();
    ASSERT_TRUE(rig.measure());
    ASSERT_TRUE(rig.measure());
    ASSERT_EQ(stationsOnDisk(rig.surveyFile()), 2);

    auto c = rig.tool.config();
    c.measurementDelayMs = 600000;
    rig.tool.setConfig(c);
    const size_t shownBefore = rig.texts().size();
    rig.controller->vStartWirelineMeasurement();
    ASSERT_TRUE(rig.until([&] { return rig.qzTool().bIsMeasuring(); }));
    rig.host->stop(); // the device side of the line is gone
    // Until the measurement's time limit only time-outs can run: a clock
    // sped up further lets it pass quickly.
    rig.fast.setFactor(100);

    // The measurement ends at its time limit and the last-gyro request that
    // follows finds the line gone: the operator is told once, and what
    // follows must not pile up errors. (The request is queued by the poll
    // after the measurement ends, so the queue may rest for a moment before
    // it: wait for the error, then for the queue.)
    const auto isError = [](const std::string& t) {
        return t.find("rror") != std::string::npos || t.find("Unable") != std::string::npos ||
               t.find("Could not") != std::string::npos || t.find("Not Connected") != std::string::npos ||
               t.find("Failed") != std::string::npos;
    };
    const auto shownSince = [&] {
        const std::vector<std::string> all = rig.texts();
        return std::vector<std::string>(all.begin() + static_cast<long>(shownBefore), all.end());
    };
    ASSERT_TRUE(rig.until([&] { return !rig.qzTool().bIsMeasuring(); }));
    rig.fast.setFactor(rig.options.speedUp);
    EXPECT_TRUE(rig.until([&] {
        const std::vector<std::string> after = shownSince();
        return std::any_of(after.begin(), after.end(), isError);
    })) << "the operator was told nothing";
    ASSERT_TRUE(rig.settled());
    const std::vector<std::string> after = shownSince();
    std::string shown;
    for (const auto& t : after)
        shown += t + "\n";
    EXPECT_EQ(std::count_if(after.begin(), after.end(), isError), 1) << shown;
    EXPECT_EQ(stationsOnDisk(rig.surveyFile()), 2) << "the stations taken are on disk";
    EXPECT_EQ(rig.data().iGetNSStationCount(), 2u);

    // The tool is plugged in again (a new line) and the operator connects.
    c.measurementDelayMs = 200;
    rig.tool.setConfig(c);
    rig.vStartPty();
    ASSERT_TRUE(rig.autoConnect()) << rig.windows->allLines();
    // Over a serial line the connect fetches the tool back to its terminal,
    // which ends its survey; the program agrees and tells the operator.
    EXPECT_TRUE(rig.tool.config().atTerminal);
    EXPECT_TRUE(rig.qzTool().bIsNotSurveying());
    EXPECT_TRUE(rig.windows->hasLine(std::string("W ") + Autoconnectrs::_SurveyEndedByConnect))
        << rig.windows->allLines();
    const std::string firstFile = rig.surveyFile();
    EXPECT_EQ(stationsOnDisk(firstFile), 2);

    // The operator surveys on under a new name.
    ASSERT_TRUE(rig.settings().OptionSettings->bSetSurveyName("Rig Survey 2"));
    ASSERT_TRUE(rig.startSurvey()) << rig.windows->allLines();
    ASSERT_TRUE(rig.measure());
    ASSERT_NE(rig.surveyFile(), firstFile);
    EXPECT_EQ(stationsOnDisk(rig.surveyFile()), 3) << "the collected data goes on into the new survey's file";
    EXPECT_EQ(stationsOnDisk(firstFile), 2) << "the first survey's file is kept as it was";
}

} // namespace
