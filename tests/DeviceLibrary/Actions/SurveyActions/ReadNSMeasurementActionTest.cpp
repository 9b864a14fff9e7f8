// The read of a measurement against the simulated tool: a packet with fatal
// flags resets tool and program (no survey afterwards), a packet of another
// kind leaves the tool measuring, continuous-measurement mode queues the
// next start, a tool that processes on board gives a reference station, and
// a survey file that cannot be written is reported while the measurement
// still finishes.
#include <gtest/gtest.h>

#include <atomic>

#include "DeviceLibrary/Actions/SurveyActions/SurveyTestSupport.h"
#include "DeviceLibrary/DeviceSettings/TimerSettings.h"
#include "DeviceLibrary/Support/MXLock.h"
#include "DeviceLibrary/SurveyData/ContReferenceStation.h"
#include "DeviceLibrary/ToolInfo/QZTool.h"
#include "Platform/Controls.h"
#include "Platform/Paths.h"
#include "support/TestSupport.h"

namespace {

using namespace surveytest;

/// Counts the attention beeps for its scope.
struct BeepCounter {
    // Only the 432 Hz, 500 ms tone is counted; other beeps pass. The counter is atomic because the
    // hook may be called from the tool thread.
    BeepCounter() {
        plat::setBeepHook([this](uint32_t hz, uint32_t ms) {
            if (hz == 432 && ms == 500)
                ++beeps;
        });
    }
    // The hook captures this, so it must be cleared before the counter is destroyed.
    ~BeepCounter() { plat::setBeepHook({}); }
    std::atomic<int> beeps{0};
};

void setContinuousMode(Rig& rig, bool on) {
    TTimerSettings& timers = *rig.settings().TimerSettings;
    // The tool thread reads the timer settings too, so the flag is changed under their mutex.
    TMXLock lock(timers.GetMutex());
    timers.ContinuousMode = on;
}

TEST(ReadNSMeasurementAction, fatalFlags_resetToolAndProgramToNoSurvey_stationKeepsOnlyItsTime) {
    Rig rig;
    ASSERT_TRUE(rig.open());
    ASSERT_TRUE(rig.startSurvey()) << rig.windows->allLines();
    uint32_t packetTime = 0;
    // The tool's 'n' command is replaced: a status packet goes out first, then a gyro packet
    // numbered with the incremented count, so the measurement number ends at 1.
    rig.tool.registerCommand(1, 'n', [&packetTime](kvsim::ToolSim& t) {
        auto c = t.config();
        t.sendPacket(kvsim::statusPacket(c.measurementCount, false, true, true), true);
        c.measurementCount++;
        t.setConfig(c);
        packetTime = t.toolClock(); // read once: the tool's clock may tick meanwhile
        auto packet = t.gyroDataPacket(c.measurementCount, packetTime, c.orientation);
        packet[10] = 0x80; // fatal: voltage too low
        // The flag byte is set before the packet is finished, so the packet is still read and the
        // program reacts to the flag, as the "Fatal Flag Set" box shows.
        kvsim::finishPacket(packet);
        t.sendPacket(packet, false);
    });
    BeepCounter beeps;
    rig.controller->vStartWirelineMeasurement();
    ASSERT_TRUE(rig.until([&] { return rig.shown("Tool and software have been reset."); }));
    ASSERT_TRUE(rig.settled());

    const auto boxes = rig.dialogs.boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Fatal Flag Set");
    EXPECT_TRUE(rig.tool.config().atTerminal) << "the tool was reset to its terminal";
    EXPECT_TRUE(rig.qzTool().bIsNotSurveying()) << "the program knows the survey has gone";
    EXPECT_EQ(rig.qzTool().iGetMeasurementNumber(), 1);
    const auto stations = rig.data().GetNSStations();
    ASSERT_EQ(stations.size(), 1u);
    // The one station is keyed by the packet's tool time and holds no processed values.
    EXPECT_EQ(stations.begin()->first, static_cast<int32_t>(packetTime));
    EXPECT_EQ(stations.begin()->second.dGetInclination(), 0.0) << "not processed";
    EXPECT_FALSE(plat::fileExists(rig.surveyFile())) << "no survey file for a failed measurement";
    // A failed measurement gives no attention beep.
    EXPECT_EQ(beeps.beeps.load(), 0);

    // The next start is refused: no survey letter reaches a tool at its terminal.
    const size_t commandsBefore = rig.tool.commands().size();
    rig.controller->vStartWirelineMeasurement();
    ASSERT_TRUE(rig.until([&] { return rig.shown("Measurements can only be made during a survey."); }));
    ASSERT_TRUE(rig.settled());
    // An unchanged command count shows the refused start sent nothing to the tool.
    EXPECT_EQ(rig.tool.commands().size(), commandsBefore);
}

TEST(ReadNSMeasurementAction, packetOfAnotherKind_isLoggedAndTheToolStaysMeasuring) {
    Rig rig;
    ASSERT_TRUE(rig.open());
    ASSERT_TRUE(rig.startSurvey()) << rig.windows->allLines();
    auto c = rig.tool.config();
    // With this letter the measurement's packet arrives as another kind, so it is logged and no
    // station is made.
    c.gyroLetter = 'M';
    rig.tool.setConfig(c);
    linktest::LogWatch software(linktest::softwareLog());
    rig.controller->vStartWirelineMeasurement();
    // An empty queue while still measuring shows the read finished without ending the measurement.
    ASSERT_TRUE(rig.until([&] { return rig.qzTool().bIsMeasuring() && rig.thread().iCount() == 0; }));
    EXPECT_TRUE(software.waitFor(":Info:Other Data Packet Received - "));
    EXPECT_TRUE(rig.qzTool().bIsMeasuring());
    EXPECT_EQ(rig.data().iGetNSStationCount(), 0u);
}

TEST(ReadNSMeasurementAction, continuousMode_eachReadQueuesTheNextStart_untilSwitchedOff) {
    Rig rig;
    ASSERT_TRUE(rig.open());
    ASSERT_TRUE(rig.startSurvey()) << rig.windows->allLines();
    BeepCounter beeps;
    setContinuousMode(rig, true);
    rig.controller->vStartWirelineMeasurement();
    ASSERT_TRUE(rig.until([&] { return rig.data().iGetNSStationCount() >= 3; }));
    setContinuousMode(rig, false);
    // Waiting for both the end of measuring and an empty queue lets reads that were already queued
    // finish before counting.
    ASSERT_TRUE(rig.until([&] { return !rig.qzTool().bIsMeasuring() && rig.thread().iCount() == 0; }));
    ASSERT_TRUE(rig.settled());
    const size_t taken = rig.data().iGetNSStationCount();
    // The count is taken after settling, since reads in flight when the mode went off can still
    // add a station; each station gives exactly one beep.
    EXPECT_EQ(beeps.beeps.load(), static_cast<int>(taken)) << "one beep a measurement";
    // Nothing more is queued once the mode is off.
    plat::Sleep(2000);
    EXPECT_EQ(rig.data().iGetNSStationCount(), taken);
}

TEST(ReadNSMeasurementAction, toolProcessingOnBoard_givesAReferenceStationAndAContinuousUpdate) {
    RigOptions o;
    o.tool.serial = "QZX-0001"; // takes continuous updates, processes on board
    o.tool.sendProcessed = true;
    Rig rig(o);
    ASSERT_TRUE(rig.open());
    ASSERT_TRUE(rig.startSurvey()) << rig.windows->allLines();
    ASSERT_TRUE(rig.qzTool().bHasNSProcessing());
    ASSERT_TRUE(rig.measure());
    EXPECT_TRUE(rig.shown("Results received."));
    const auto references = rig.data().GetContReferences();
    ASSERT_EQ(references.size(), 1u);
    const TContReferenceStation& ref = references.begin()->second;
    EXPECT_EQ(ref.iGetStationNumber(), 1);
    // The reference azimuth is compared with the set orientation in degrees, across the 360 wrap.
    EXPECT_LT(kvtest::angleDiff(ref.dGetAzimuth(), o.tool.orientation.azimuth) / DEG, 1e-3)
        << "the tool's own result";
    // The read asked for a continuous update, which the tool answered.
    ASSERT_TRUE(rig.until([&] { return rig.shown("Continuous update added to survey data."); }));
    EXPECT_EQ(rig.data().GetContinuousSections().size(), 1u);
}

TEST(ReadNSMeasurementAction, surveyFileCannotBeWritten_reportedAndTheMeasurementStillFinishes) {
    Rig rig;
    ASSERT_TRUE(rig.open());
    ASSERT_TRUE(rig.startSurvey()) << rig.windows->allLines();
    // A plain file stands where a folder is needed, so creating the survey file below it fails
    // with "Not a directory".
    kvtest::writeAll(rig.dir.file("not a folder"), "x");
    rig.settings().OptionSettings->vSetSurveyDataDirectory(rig.dir.file("not a folder") + "/survey");
    BeepCounter beeps;
    ASSERT_TRUE(rig.measure());
    bool reported = false;
    // The message names the exact file path and the system's reason.
    const std::string expected =
        "Could not save survey data: Cannot create file \"" + rig.surveyFile() + "\": Not a directory";
    for (const std::string& text : rig.texts())
        reported = reported || text == expected;
    EXPECT_TRUE(reported) << "the file and why it was not written";
    // The save failure is reported on its own, not as the generic action failure.
    EXPECT_FALSE(rig.shown("Failed to complete action. Try again."));
    EXPECT_EQ(beeps.beeps.load(), 1) << "finished as any measurement";
    // The station stays in memory, so a later save can still write it.
    EXPECT_EQ(rig.data().iGetNSStationCount(), 1u) << "the station is kept for the next save";
    // The simulated encoder runs again.
    TDepthTracker& tracker = rig.controller->depthTracker();
    const double depth = tracker.dGetCurrentDepth();
    // The depth growing again shows the encoder runs on after the failed save.
    EXPECT_TRUE(rig.until([&] { return tracker.dGetCurrentDepth() > depth; }));
}

} // namespace
