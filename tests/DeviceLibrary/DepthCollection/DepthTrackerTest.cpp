// The depth tracker: manual depth without an encoder, the storage's last
// point with one, connecting and what it saves, the settings file, tracking
// with the simulated encoder on the test clock, the logging view, and the
// port list refreshed when a serial port comes or goes.
#include <gtest/gtest.h>

#include <memory>

#include "DepthTestSupport.h"
#include "DeviceLibrary/DepthCollection/ActiveEncoder.h"
#include "DeviceLibrary/DepthCollection/DataCollector.h"
#include "DeviceLibrary/DepthCollection/DepthEncoder.h"
#include "DeviceLibrary/DepthCollection/DepthOffset.h"
#include "DeviceLibrary/DepthCollection/DepthTracker.h"
#include "DeviceLibrary/DepthCollection/ManualDepth.h"
#include "DeviceLibrary/DepthCollection/TestEncoder.h"
#include "DeviceLibrary/SurveyData/CollectedData.h"
#include "DeviceLibrary/SurveyData/NSStation.h"
#include "Platform/Exceptions.h"
#include "Platform/IniFile.h"
#include "Platform/Paths.h"
#include "Platform/Testing/ControlFakes.h"
#include "Platform/Testing/FakeDeviceMonitor.h"
#include "support/PseudoTerminal.h"
#include "support/TestSupport.h"

namespace {

// Converts the manual depths of a foot display into the metres the tracker returns.
constexpr double FEET_PER_METRE = 3.2808398950132;

/// A tracker over a keeping storage in a scratch data folder, on the test
/// clock, with a device monitor the test drives.
struct TrackerRig {
    explicit TrackerRig(bool metric = true) : display(metric) { make(); }
    // The tracker is built over the members above, so it is ended here while they all still exist.
    ~TrackerRig() { tracker.reset(); }

    // Builds a new tracker with a new device monitor. The tracker owns the monitor, and monitor
    // points at it only while that tracker lives. Calling this again gives a fresh tracker over
    // the same folder, storage and display.
    void make() {
        auto fake = std::make_unique<plat::FakeDeviceMonitor>();
        monitor = fake.get();
        tracker =
            std::make_unique<TDepthTracker>(dir.path(), storage, display, progress.view, std::move(fake));
    }
    plat::IniFile ini() const { return plat::IniFile(dir.file("DepthTracker.ini")); }

    // The clock is declared first, so the scoped clock is installed before the tracker is built
    // and removed only after the tracker is gone.
    plat::ManualClock clock;
    plat::ScopedClock scopedClock{clock};
    kvtest::TempDir dir;
    depthtest::FakeStorage storage;
    depthtest::FakeDisplay display;
    depthtest::ProgressLines progress;
    plat::FakeDeviceMonitor* monitor = nullptr;
    std::unique_ptr<TDepthTracker> tracker;
};

// With no encoder connected, each measurement depth stores a point at the manual depth and then
// steps the manual depth by 30 display units: 30 and 60 are returned, and 90 remains. In feet the
// returns are metres, 30 ft giving about 9.144 m.
TEST(DepthTrackerTest, withoutAnEncoder_measurementDepthIsTheManualDepthStoredThenStepped) {
    const struct {
        bool metric;
        double first;
        double second;
    } rows[] = {{true, 30.0, 60.0}, {false, 30.0 / FEET_PER_METRE, 60.0 / FEET_PER_METRE}};
    for (const auto& row : rows) {
        TrackerRig rig(row.metric);
        EXPECT_NEAR(rig.tracker->dGetMeasurementDepth(), row.first, 1e-9) << "metric " << row.metric;
        EXPECT_NEAR(rig.tracker->dGetMeasurementDepth(), row.second, 1e-9) << "metric " << row.metric;
        const auto points = rig.storage.points();
        ASSERT_EQ(points.size(), 2u) << "metric " << row.metric;
        for (const auto& point : points) {
            // Manual points are stored with speed -1, which makes them Down, and are stamped with
            // the clock's current second.
            EXPECT_DOUBLE_EQ(point.speed, -1.0);
            EXPECT_EQ(point.direction, TDepthPoint::Down);
            EXPECT_EQ(point.time, rig.clock.nowUnix());
        }
        EXPECT_NEAR(rig.storage.lastPoint().depth, row.second, 1e-9);
        EXPECT_DOUBLE_EQ(rig.tracker->manualDepth().dGetDepth(), 90.0) << "display units";
    }
}

// The current depth also stores a point but does not step: two calls give 30 twice and two points,
// and the manual depth stays 30.
TEST(DepthTrackerTest, currentDepthWithoutAnEncoder_storesTheManualDepthWithoutStepping) {
    TrackerRig rig;
    EXPECT_DOUBLE_EQ(rig.tracker->dGetCurrentDepth(), 30.0);
    EXPECT_DOUBLE_EQ(rig.tracker->dGetCurrentDepth(), 30.0);
    EXPECT_EQ(rig.storage.count(), 2u);
    EXPECT_DOUBLE_EQ(rig.tracker->manualDepth().dGetDepth(), 30.0);
}

// When connected, both depths come from the storage's last point and the tracker stores nothing
// itself; the manual depth is left alone.
TEST(DepthTrackerTest, withAConnectedEncoder_depthsAreTheStoragesLastPoint_nothingIsStored) {
    TrackerRig rig;
    ASSERT_TRUE(rig.tracker->bConnect("TestEncoder", ""));
    ASSERT_TRUE(rig.tracker->bIsEncoderConnected());
    EXPECT_DOUBLE_EQ(rig.tracker->dGetMeasurementDepth(), 0.0) << "the point the storage starts with";
    rig.storage.vRecordDepthPoint(TDepthPoint(1, 0, 123.5, 0.0));
    EXPECT_DOUBLE_EQ(rig.tracker->dGetMeasurementDepth(), 123.5);
    EXPECT_DOUBLE_EQ(rig.tracker->dGetCurrentDepth(), 123.5);
    EXPECT_EQ(rig.storage.count(), 1u) << "only the point the test recorded";
    EXPECT_DOUBLE_EQ(rig.tracker->manualDepth().dGetDepth(), 30.0);
}

// The depth at a time comes straight from the storage: an empty log raises ERangeError, and a
// second with no entry raises EResNotFound, with no search for a nearby time.
TEST(DepthTrackerTest, depthAtTime_passesTheStoragesFailures) {
    TrackerRig rig;
    EXPECT_THROW(rig.tracker->dGetDepthAtTime(1000), plat::ERangeError);
    rig.storage.vRecordDepthPoint(TDepthPoint(1000, 0, 12.25, 0.0));
    EXPECT_DOUBLE_EQ(rig.tracker->dGetDepthAtTime(1000), 12.25);
    EXPECT_THROW(rig.tracker->dGetDepthAtTime(1001), plat::EResNotFound);
}

// Without a settings file, loading keeps the simulated encoder, calibration texts of 1.000 and no
// offset, and creates no file.
TEST(DepthTrackerTest, missingSettingsFile_keepsTheSimulatedEncoderAndDefaults) {
    TrackerRig rig;
    rig.tracker->vLoadSettings();
    EXPECT_EQ(rig.tracker->activeEncoder().sGetTypeKey(), "TestEncoder");
    EXPECT_EQ(rig.tracker->sGetMeasuredDistanceText(), "1.000");
    EXPECT_EQ(rig.tracker->sGetEncoderReadingText(), "1.000");
    EXPECT_EQ(rig.tracker->sGetCalibratedValueText(), "1.000");
    EXPECT_DOUBLE_EQ(rig.tracker->dGetTotalOffset(), 0.0);
    EXPECT_FALSE(plat::fileExists(rig.dir.file("DepthTracker.ini"))) << "loading writes nothing";
}

// Calibrating a measured 10 over a reading of 4 gives 10 / 4 = 2.5, shown as 2.500. After saving,
// and loading into a new tracker, the encoder type, the calibration and the 13.75 m of offsets
// come back, but the encoder is not connected.
TEST(DepthTrackerTest, settingsSurviveARestart_andTheStoredEncoderComesBackDisconnected) {
    {
        TrackerRig rig;
        ASSERT_TRUE(rig.tracker->bConnect("TestEncoder", ""));
        ASSERT_TRUE(rig.tracker->bCalibrateEncoder("10", "4"));
        rig.tracker->offsets().vSetOffsets(1.5, 2.25, 10.0);
        rig.tracker->vSaveSettings();

        rig.make(); // a new tracker on the same folder
        rig.tracker->vLoadSettings();
        EXPECT_EQ(rig.tracker->activeEncoder().sGetTypeKey(), "TestEncoder");
        EXPECT_FALSE(rig.tracker->bIsEncoderConnected());
        EXPECT_EQ(rig.tracker->sGetCalibratedValueText(), "2.500");
        EXPECT_EQ(rig.tracker->sGetMeasuredDistanceText(), "10");
        EXPECT_DOUBLE_EQ(rig.tracker->dGetTotalOffset(), 13.75);
    }
}

TEST(DepthTrackerTest, connectSameType_keepsTheEncoder_otherType_startsFromDefaultsAndSavesThem) {
    TrackerRig rig;
    const uint16_t port = kvtest::freeUdpPort();
    // The file is first given calibration values for the other encoder type, to show they are not
    // used when that type is connected.
    kvtest::writeAll(rig.dir.file("DepthTracker.ini"), "[4G Wireline System]\nEncoderReading=4\n"
                                                       "MeasuredDistance=10\nCalibratedValue=2.5\n");
    ASSERT_TRUE(rig.tracker->bConnect("TestEncoder", ""));
    // Connecting the type already active keeps the same encoder object, whatever port text is
    // given.
    const auto before = rig.tracker->activeEncoder().pGetEncoder();
    ASSERT_TRUE(rig.tracker->bConnect("TestEncoder", "ignored"));
    EXPECT_EQ(rig.tracker->activeEncoder().pGetEncoder(), before);

    // Switching type disconnects the old encoder and saves the new type as active together with
    // its default calibration, which replaces the values written above.
    ASSERT_TRUE(rig.tracker->bConnect("4G Wireline System", std::to_string(port)));
    EXPECT_FALSE(before->bIsConnected()) << "the replaced encoder is disconnected";
    const plat::IniFile ini = rig.ini();
    EXPECT_EQ(ini.readString("DepthEncoder", "ActiveEncoder", ""), "4G Wireline System");
    EXPECT_EQ(ini.readString("4G Wireline System", "EncoderReading", ""), "1.000");
    EXPECT_EQ(ini.readString("4G Wireline System", "MeasuredDistance", ""), "1.000");
    EXPECT_EQ(ini.readString("4G Wireline System", "CalibratedValue", ""), "1");
    rig.tracker->bDisconnect();
    EXPECT_FALSE(rig.tracker->bIsEncoderConnected());

    // An unknown key still returns true and leaves the simulated encoder active.
    ASSERT_TRUE(rig.tracker->bConnect("no such encoder", ""));
    EXPECT_EQ(rig.tracker->activeEncoder().sGetTypeKey(), "TestEncoder") << "an unknown key";
}

// A port text the wireline encoder cannot convert makes bConnect raise EConvertError; no settings
// file is written and no encoder is left connected.
TEST(DepthTrackerTest, connectThatRaises_passesTheErrorAndSavesNothing) {
    TrackerRig rig;
    EXPECT_THROW(rig.tracker->bConnect("4G Wireline System", "not a port"), plat::EConvertError);
    EXPECT_FALSE(plat::fileExists(rig.dir.file("DepthTracker.ini")));
    EXPECT_FALSE(rig.tracker->bIsEncoderConnected());
}

// Calibration refuses a reading that is not a number and a reading of 0, which would give no
// finite ratio, and keeps 1.000; 10 over 4 is then taken as 2.500.
TEST(DepthTrackerTest, calibration_refusesTextsThatAreNotNumbersAndAZeroReading) {
    TrackerRig rig;
    EXPECT_FALSE(rig.tracker->bCalibrateEncoder("10", "abc"));
    EXPECT_FALSE(rig.tracker->bCalibrateEncoder("10", "0"));
    EXPECT_EQ(rig.tracker->sGetCalibratedValueText(), "1.000");
    EXPECT_TRUE(rig.tracker->bCalibrateEncoder("10", "4"));
    EXPECT_EQ(rig.tracker->sGetCalibratedValueText(), "2.500");
}

TEST(DepthTrackerTest, trackingWithTheSimulatedEncoder_storesGrowingDepthsUntilStopped) {
    TrackerRig rig;
    // The logging and offset views are fakes whose value, colours and font show what the tracker
    // writes to them.
    auto logging = std::make_shared<plat::FakeColouredText>();
    auto offset = std::make_shared<plat::FakeColouredText>();
    rig.tracker->vAddLoggingControl(logging);
    rig.tracker->vAddOffsetControl(offset);
    rig.tracker->offsets().vSetOffsets(1.5, 2.25, 10.0);

    ASSERT_TRUE(rig.tracker->bConnect("TestEncoder", ""));
    rig.tracker->vRestartTestEncoder(); // a measurement's end releases it
    // Tracking polls the encoder with a period of 500 and stores each point.
    rig.tracker->vStartTracking();
    EXPECT_TRUE(rig.tracker->bIsTracking());
    EXPECT_EQ(rig.tracker->collector().iGetPeriod(), 500);
    // Updating the views shows the logging state, and the offset total with the display's unit,
    // 13.75 m here.
    rig.tracker->vUpdateLoggingView();
    EXPECT_EQ(logging->value, "Logging");
    EXPECT_EQ(logging->back, TDepthTracker::LOGGING_COLOUR);
    EXPECT_EQ(logging->font, 0x00FFFFFFu);
    EXPECT_EQ(offset->value, "Offset: 13.75 m");

    // Serves the test's main thread until at least three points are stored. The simulated encoder
    // starts at 0, and its next point is 0.5 at speed 30 with the text TEST.
    ASSERT_TRUE(kvtest::serveUntil([&] { return rig.storage.count() >= 3; }));
    rig.tracker->vPauseTestEncoder(); // a measurement starts: the depth stands still
    // With the simulated encoder paused, the measurement depth is read before stopping and equals
    // the last stored point.
    const double held = rig.tracker->dGetMeasurementDepth();
    rig.tracker->vStopTracking();
    EXPECT_FALSE(rig.tracker->bIsTracking());
    EXPECT_EQ(logging->value, "Not Logging");
    EXPECT_EQ(logging->back, TDepthTracker::NOT_LOGGING_COLOUR);

    const auto points = rig.storage.points();
    EXPECT_DOUBLE_EQ(points[0].depth, 0.0);
    EXPECT_DOUBLE_EQ(points[1].depth, 0.5);
    EXPECT_DOUBLE_EQ(points[1].speed, 30.0);
    EXPECT_EQ(points[1].text, "TEST");
    EXPECT_DOUBLE_EQ(held, rig.storage.lastPoint().depth);
    EXPECT_TRUE(rig.progress.has("Started adding data to time/depth log."));
    EXPECT_TRUE(rig.progress.has("Stopped adding data to time/depth log."));
}

// Pause and restart hold and free the simulated encoder; with another type selected, restart
// neither changes that type nor connects it.
TEST(DepthTrackerTest, pauseAndRestart_leaveAnEncoderOtherThanTheSimulatedOneAlone) {
    TrackerRig rig;
    // The simulated encoder is active from construction, so the cast finds it without any connect.
    auto* test = dynamic_cast<TTestEncoder*>(rig.tracker->activeEncoder().pGetEncoder().get());
    ASSERT_NE(test, nullptr);
    rig.tracker->vRestartTestEncoder();
    EXPECT_FALSE(test->bIsHeld());
    rig.tracker->vPauseTestEncoder();
    EXPECT_TRUE(test->bIsHeld());

    rig.tracker->activeEncoder().vSelectEncoder("Benchmark 603 Series");
    rig.tracker->vRestartTestEncoder();
    EXPECT_EQ(rig.tracker->activeEncoder().sGetTypeKey(), "Benchmark 603 Series");
    EXPECT_FALSE(rig.tracker->bIsEncoderConnected());
}

// The total stays 13.75 m in a foot display; only its text changes, 13.75 × 3.2808398950132 giving
// 45.112 ft.
TEST(DepthTrackerTest, offsetView_showsTheTotalInDisplayUnits) {
    TrackerRig rig(false);
    auto offset = std::make_shared<plat::FakeColouredText>();
    rig.tracker->vAddOffsetControl(offset);
    rig.tracker->offsets().vSetOffsets(1.5, 2.25, 10.0);
    EXPECT_DOUBLE_EQ(rig.tracker->dGetTotalOffset(), 13.75) << "metres whatever the display";
    rig.tracker->vUpdateLoggingView();
    EXPECT_EQ(offset->value, "Offset: 45.112 ft");
}

// Destroying the tracker disconnects its encoder; the test keeps its own handle to the encoder so
// it can check this afterwards.
TEST(DepthTrackerTest, destruction_disconnectsTheEncoder) {
    TrackerRig rig;
    ASSERT_TRUE(rig.tracker->bConnect("TestEncoder", ""));
    const auto encoder = rig.tracker->activeEncoder().pGetEncoder();
    rig.tracker.reset();
    EXPECT_FALSE(encoder->bIsConnected());
}

// The port list in the settings view follows the device monitor's events, not the ports that
// exist: COM41 is mapped to a pseudo-terminal yet stays unlisted until its arrival is announced.
TEST(DepthTrackerTest, serialPortArrivalAndRemoval_refreshTheSerialEncodersPortList) {
    TrackerRig rig;
    int changes = 0;
    rig.tracker->vSetPortsChangedHandler([&] { ++changes; });
    rig.tracker->activeEncoder().vSelectEncoder("Benchmark 603 Series");
    plat::FakeControlPage page;
    auto ports = std::make_shared<plat::FakeComboBox>();
    page.comboBoxes["PortsComboBox"] = ports;
    // The combo box named PortsComboBox, filled here, is the list that later arrivals and removals
    // refresh.
    rig.tracker->vFillSettingsView(page);
    const auto listed = [&](const std::string& name) {
        return std::find(ports->items.begin(), ports->items.end(), name) != ports->items.end();
    };

    // Each announced arrival or removal refreshes the list and calls the handler once, so changes
    // counts one per event.
    kvtest::Pty adapter;
    ASSERT_FALSE(adapter.slave.empty());
    {
        depthtest::ComMapping mapping(41, adapter.slave);
        EXPECT_FALSE(listed("COM41")) << "not yet announced";
        rig.monitor->arrive("COM41");
        EXPECT_TRUE(listed("COM41"));
        EXPECT_EQ(changes, 1);
    }
    // After the mapping ends and the pseudo-terminal closes, the removal event drops COM41 from
    // the list.
    adapter.closeMaster();
    rig.monitor->remove("COM41");
    EXPECT_FALSE(listed("COM41"));
    EXPECT_EQ(changes, 2);
}

// The survey data itself serves as storage, so points go into its time/depth log and stations take
// their depths from it.
TEST(DepthTrackerTest,
     surveyStartAndStop_driveCollection_intoTheSurveysTimeDepthLog_andAStationGetsTheDepthAtItsTime) {
    plat::ManualClock clock;
    plat::ScopedClock scopedClock(clock);
    kvtest::TempDir dir;
    TCollectedData data;
    depthtest::FakeDisplay display;
    depthtest::ProgressLines progress;
    auto tracker = std::make_unique<TDepthTracker>(dir.path(), data, display, progress.view,
                                                   std::make_unique<plat::FakeDeviceMonitor>());
    tracker->vLoadSettings();
    ASSERT_TRUE(tracker->bConnect("TestEncoder", ""));
    tracker->vRestartTestEncoder(); // the cable moves

    // Survey start: tracking on. Points reach the log only while the survey
    // data records, which a measurement start switches on.
    tracker->vStartTracking();
    tracker->vUpdateViews();
    const int64_t startedAt = clock.nowMs();
    // At least 1200 ms of test-clock time pass with tracking on, and the log stays empty because
    // the survey data is not recording.
    ASSERT_TRUE(kvtest::serveUntil([&] { return clock.nowMs() > startedAt + 1200; }));
    EXPECT_TRUE(data.GetTimeDepthLog().empty()) << "not recording yet";

    data.vSetRecording(true);
    // Once recording is on the log fills; the loop below expects each depth, in the log's order,
    // to be above the one before.
    ASSERT_TRUE(kvtest::serveUntil([&] { return data.GetTimeDepthLog().size() >= 4; }));
    const auto log = data.GetTimeDepthLog();
    double previous = -1.0;
    for (const auto& [time, depth] : log) {
        EXPECT_GT(depth, previous) << "at " << time << ": the simulated cable runs in";
        previous = depth;
    }

    // A station taken at a logged second gets the depth logged then.
    const auto [stationTime, loggedDepth] = *std::next(log.begin());
    // A station stamped with the time of the second log entry gets exactly that entry's depth on
    // recalculation, and the tracker's depth at that time agrees.
    TNSStation station;
    station.vSetTimestamp(stationTime);
    data.iAddNSStation(station);
    data.vRecalculateStationDepths();
    EXPECT_DOUBLE_EQ(data.GetNSStation(stationTime).dGetDepth(), loggedDepth);
    EXPECT_DOUBLE_EQ(tracker->dGetDepthAtTime(stationTime), loggedDepth);
    // With an encoder connected, the measurement depth is the survey data's last point.
    EXPECT_DOUBLE_EQ(tracker->dGetMeasurementDepth(), data.lastPoint().depth);

    // Survey stop: tracking off, then recording off; the log stays as it is.
    tracker->vStopTracking();
    data.vSetRecording(false);
    const size_t logged = data.GetTimeDepthLog().size();
    const int64_t stoppedAt = clock.nowMs();
    // Another 1200 ms of test-clock time after stopping adds nothing to the log.
    ASSERT_TRUE(kvtest::serveUntil([&] { return clock.nowMs() > stoppedAt + 1200; }));
    EXPECT_EQ(data.GetTimeDepthLog().size(), logged);
    EXPECT_FALSE(tracker->bIsTracking());
    tracker.reset();
}

} // namespace
