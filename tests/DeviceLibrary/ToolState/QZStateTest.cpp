/*
 * Checks TQZState against a manual clock, so every stamped time is an exact number of Unix
 * seconds. A Snapshot reads all getters at once, so each transition is compared as one value. The
 * transition table starts every case from the same busy record built by makeBusy. The other tests
 * cover the boolean state tests for each survey state, kind and measurement kind, and the elapsed
 * time, progress and HH:MM:SS texts. They also cover TQZWaitingState's one-flag-at-a-time rule and
 * a reader thread polling while another thread runs transitions.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "DeviceLibrary/ToolState/QZState.h"
#include "Platform/Clock.h"

namespace {

// Every TQZState getter at one moment. The defaulted == lets a single EXPECT_EQ compare a whole
// transition, and operator<< prints both sides when it fails.
struct Snapshot {
    int surveyState, surveyKind, measurementKind;
    bool busy, stopSent;
    // Compared against now(), which gives Unix seconds from the fixture's clock.
    int64_t surveyStart, measurementStart; // as the getters give them
    int32_t measurementSeconds, measurementNumber;
    bool operator==(const Snapshot&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Snapshot& s) {
    return os << "{" << s.surveyState << "," << s.surveyKind << "," << s.measurementKind << ", busy "
              << s.busy << ", stop " << s.stopSent << ", survey " << s.surveyStart << ", meas "
              << s.measurementStart << ", " << s.measurementSeconds << "s, #" << s.measurementNumber << "}";
}

Snapshot snap(const TQZState& s) {
    return {
        s.GetSurveyState(),       s.GetSurveyKind(),   s.GetMeasurementKind(),   s.bIsBusy(),
        s.bIsStopSent(),          s.iGetSurveyStart(), s.iGetMeasurementStart(), s.iGetMeasurementSeconds(),
        s.iGetMeasurementNumber()};
}

class QZStateFixture : public ::testing::Test {
protected:
    // advance passes the clock milliseconds while now() reads whole Unix seconds, so advance(10)
    // moves now() by exactly 10.
    QZStateFixture() : m_clock(0, 1000000000LL * 1000), m_scoped(m_clock) {}
    int64_t now() { return m_clock.nowUnix(); }
    void advance(int64_t seconds) { m_clock.advance(seconds * 1000); }

    // A record in the middle of a wireline measurement, every mark set.
    void makeBusy(TQZState& s) {
        s.vStartSurvey(true);
        // The survey starts at t0 and the measurement 10 seconds later. A case that keeps the
        // measurement start therefore shows t0 + 10.
        advance(10);
        s.vStartWirelineMeasurement(60);
        s.vSetBusy(true);
        s.vSetStopSent(true);
        s.vSetMeasurementNumber(42);
        s.vSetWaitingForMeasurementStop();
        // After 90 more seconds the clock reads t0 + 100, the time stamped by any transition under
        // test.
        advance(90);
    }

    plat::ManualClock m_clock;
    plat::ScopedClock m_scoped;
};

TEST_F(QZStateFixture, transitions) {
    const int64_t t0 = now();
    const int64_t t100 = t0 + 100;
    struct Case {
        const char* name;
        std::function<void(TQZState&)> op;
        Snapshot expected;
    };
    // Reset and stop survey return to the fresh record. Starting a survey stamps t100 and drops
    // the number to −1, but keeps the measurement start and its 60 seconds. Starting a measurement
    // stamps t100 and keeps the survey start and number; only the memory one sets stopSent.
    // Stopping a measurement zeroes its start but keeps the seconds and number. Clearing activity
    // keeps everything but busy, stopSent and the waiting mark.
    const Case cases[] = {
        {"reset", [](TQZState& s) { s.vReset(); }, {2, 2, 2, false, false, -1, 0, -1, -1}},
        {"stop survey", [](TQZState& s) { s.vStopSurvey(); }, {2, 2, 2, false, false, -1, 0, -1, -1}},
        {"start memory survey",
         [](TQZState& s) { s.vStartSurvey(false); },
         {0, 0, 1, false, false, t100, t0 + 10, 60, -1}},
        {"start wireline survey",
         [](TQZState& s) { s.vStartSurvey(true); },
         {0, 1, 1, false, false, t100, t0 + 10, 60, -1}},
        {"start wireline measurement",
         [](TQZState& s) { s.vStartWirelineMeasurement(30); },
         {1, 1, 1, false, false, t0, t100, 30, 42}},
        {"start memory measurement",
         [](TQZState& s) { s.vStartMemoryMeasurement(45); },
         {1, 1, 0, false, true, t0, t100, 45, 42}},
        {"stop measurement",
         [](TQZState& s) { s.vStopMeasurement(); },
         {0, 1, 2, false, false, t0, 0, 60, 42}},
        {"clear activity",
         [](TQZState& s) { s.vClearActivity(); },
         {1, 1, 1, false, false, t0, t0 + 10, 60, 42}},
    };
    for (const Case& c : cases) {
        // The clock is rewound to t0 for every case, so each new record sees the same times.
        m_clock.setUnixMs(t0 * 1000);
        TQZState s;
        makeBusy(s);
        // Guards the table's assumptions: each case begins at t0 + 100 with the record waiting.
        ASSERT_EQ(now(), t100);
        ASSERT_TRUE(s.bIsWaiting());
        c.op(s);
        EXPECT_EQ(snap(s), c.expected) << c.name;
    }
    TQZState fresh;
    EXPECT_EQ(snap(fresh), (Snapshot{2, 2, 2, false, false, -1, 0, -1, -1}));

    TQZState s;
    makeBusy(s);
    s.vClearActivity();
    // vClearActivity drops the waiting mark that makeBusy set.
    EXPECT_FALSE(s.bIsWaiting());
}

TEST_F(QZStateFixture, stateTests) {
    struct Case {
        TQZSurveyState state;
        TQZSurveyKind kind;
        TQZMeasurementKind measurement;
        bool idle, measuring, notSurveying, running, memorySurvey, wirelineSurvey, memoryMeas, wirelineMeas;
    };
    // Across these rows bIsMemoryMeasurement follows the measurement kind alone, even with no
    // survey. The survey-kind tests are false under ssNoSurvey whatever the kind.
    const Case cases[] = {
        {ssSurveyIdle, skMemory, mkNone, true, false, false, true, true, false, false, false},
        {ssSurveyIdle, skWireline, mkMemory, true, false, false, true, false, true, true, false},
        {ssMeasuring, skWireline, mkWireline, false, true, false, true, false, true, false, true},
        {ssMeasuring, skMemory, mkMemory, false, true, false, true, true, false, true, false},
        {ssNoSurvey, skMemory, mkMemory, false, false, true, false, false, false, true, false},
        {ssNoSurvey, skNone, mkWireline, false, false, true, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        TQZState s;
        s.vSetSurveyStateAndKind(c.state, c.kind);
        s.vSetMeasurementKind(c.measurement);
        const std::string ctx =
            std::to_string(c.state) + "/" + std::to_string(c.kind) + "/" + std::to_string(c.measurement);
        EXPECT_EQ(s.bIsSurveyIdle(), c.idle) << ctx;
        EXPECT_EQ(s.bIsMeasuring(), c.measuring) << ctx;
        EXPECT_EQ(s.bIsNotSurveying(), c.notSurveying) << ctx;
        EXPECT_EQ(s.bIsSurveyRunning(), c.running) << ctx;
        EXPECT_EQ(s.bIsMemorySurvey(), c.memorySurvey) << ctx;
        EXPECT_EQ(s.bIsWirelineSurvey(), c.wirelineSurvey) << ctx;
        EXPECT_EQ(s.bIsMemoryMeasurement(), c.memoryMeas) << ctx;
        EXPECT_EQ(s.bIsWirelineMeasurement(), c.wirelineMeas) << ctx;
    }

    // A memory measurement during an idle survey is only a timer.
    TQZState s;
    s.vStartSurvey(false);
    s.vStartMemoryMeasurement(30);
    EXPECT_FALSE(s.bIsMeasuring());
    EXPECT_TRUE(s.bIsMemoryMeasurement());
    EXPECT_TRUE(s.bIsMemorySurvey());
    s.vStopMeasurement();
    EXPECT_FALSE(s.bIsMemoryMeasurement());

    // A fresh number is −1, as the fresh snapshot shows, so setting 0 counts as having one.
    EXPECT_FALSE(s.bHasMeasurementNumber());
    s.vSetMeasurementNumber(0);
    EXPECT_TRUE(s.bHasMeasurementNumber());
    s.vSetBusy(true);
    EXPECT_TRUE(s.bIsBusy());
}

TEST_F(QZStateFixture, timesAndProgress) {
    TQZState fresh;
    EXPECT_TRUE(fresh.bIsMeasurementTimeUp()) << "0 elapsed >= -1 seconds";
    // A fresh record reports progress 0 and all-zero HH:MM:SS texts, with no measurement or survey
    // start.
    EXPECT_EQ(fresh.dGetMeasurementProgress(now()), 0.0);
    EXPECT_EQ(fresh.sGetMeasurementTime(now()), "00:00:00");
    EXPECT_EQ(fresh.sGetSurveyTime(now()), "00:00:00");
    EXPECT_EQ(fresh.iGetSurveyElapsedAt(now()), 0);
    EXPECT_EQ(fresh.iGetMeasurementElapsed(), 0);
    EXPECT_EQ(fresh.iGetMeasurementStart(), 0);

    TQZState s;
    s.vStartSurvey(true);
    const int64_t surveyStart = now();
    s.vStartWirelineMeasurement(60);
    const int64_t start = now();
    EXPECT_EQ(s.iGetMeasurementStart(), start);
    struct Case {
        int64_t elapsed;
        double progress;
        bool timeUp;
        const char* text;
    };
    // Progress is elapsed time over the 60 planned seconds: 30 gives 0.5, capped at 1.0 from 60
    // on. Time is up from 60 exactly. 3725 seconds prints as 01:02:05, that is 1 hour, 2 minutes
    // and 5 seconds.
    const Case cases[] = {{0, 0.0, false, "00:00:00"},
                          {30, 0.5, false, "00:00:30"},
                          {60, 1.0, true, "00:01:00"},
                          {61, 1.0, true, "00:01:01"},
                          {3725, 1.0, true, "01:02:05"}};
    for (const Case& c : cases) {
        m_clock.setUnixMs((start + c.elapsed) * 1000);
        EXPECT_DOUBLE_EQ(s.dGetMeasurementProgress(now()), c.progress) << c.elapsed;
        EXPECT_EQ(s.bIsMeasurementTimeUp(), c.timeUp) << c.elapsed;
        EXPECT_EQ(s.sGetMeasurementTime(now()), c.text) << c.elapsed;
        // iGetMeasurementElapsed reads the installed clock itself; the progress and text getters
        // take the time as an argument.
        EXPECT_EQ(s.iGetMeasurementElapsed(), c.elapsed);
    }
    // Survey time wraps at 24 hours: 25 hours shows as 01:00:00, while 23:59:59 still shows in
    // full.
    EXPECT_EQ(s.sGetSurveyTime(surveyStart + 25 * 3600), "01:00:00");
    EXPECT_EQ(s.sGetSurveyTime(surveyStart + 23 * 3600 + 59 * 60 + 59), "23:59:59");
    EXPECT_EQ(s.iGetSurveyElapsedAt(surveyStart + 5), 5);

    // With zero planned seconds, progress stays 0 even 10 seconds later.
    s.vStartWirelineMeasurement(0);
    EXPECT_EQ(s.dGetMeasurementProgress(now() + 10), 0.0) << "no planned seconds";
}

TEST(QZWaitingState, oneFlagAtATime) {
    struct Case {
        int kind;
        bool update, start, stop, surveyStop, any;
    };
    // Kinds 0, 2, 3 and 4 each raise one named flag. Kind 1 makes bIsWaiting true with none of the
    // four named flags. Kinds 5 and −1 raise nothing.
    const Case cases[] = {
        {0, true, false, false, false, true},    {1, false, false, false, false, true},
        {2, false, true, false, false, true},    {3, false, false, true, false, true},
        {4, false, false, false, true, true},    {5, false, false, false, false, false},
        {-1, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        TQZWaitingState w;
        w.vSetWaiting(static_cast<TQZWaitKind>(c.kind));
        EXPECT_EQ(w.bIsWaitingForUpdate(), c.update) << c.kind;
        EXPECT_EQ(w.bIsWaitingForMeasurementStart(), c.start) << c.kind;
        EXPECT_EQ(w.bIsWaitingForMeasurementStop(), c.stop) << c.kind;
        EXPECT_EQ(w.bIsWaitingForSurveyStop(), c.surveyStop) << c.kind;
        EXPECT_EQ(w.bIsWaiting(), c.any) << c.kind;
    }
    TQZWaitingState w;
    w.vSetWaitingForUpdate();
    // An out-of-range kind leaves the current flag in place instead of clearing it.
    w.vSetWaiting(static_cast<TQZWaitKind>(5));
    EXPECT_TRUE(w.bIsWaitingForUpdate()) << "an unknown kind changes nothing";
    // Setting another kind replaces the current one, so only one flag holds at a time.
    w.vSetWaitingForMeasurementStop();
    EXPECT_FALSE(w.bIsWaitingForUpdate());
    EXPECT_TRUE(w.bIsWaitingForMeasurementStop());
    w.vSetWaitingForLastGyroData();
    EXPECT_FALSE(w.bIsWaitingForMeasurementStop());
    EXPECT_TRUE(w.bIsWaiting());
    w.vClear();
    EXPECT_FALSE(w.bIsWaiting());
}

TEST(QZState, threadsMayMixTransitionsAndTests) {
    TQZState s;
    std::atomic<bool> stop{false};
    // The reader polls three getters without pause while the main thread runs 2000 transition
    // cycles.
    std::thread reader([&] {
        while (!stop.load()) {
            (void)s.bIsWirelineMeasurement();
            (void)s.bIsWaiting();
            (void)s.dGetMeasurementProgress(0);
        }
    });
    for (int i = 0; i < 2000; ++i) {
        s.vStartSurvey(i % 2 == 0);
        // i % 5 cycles the waiting kinds 0 to 4. Each cycle then ends with vClearActivity and
        // vStopSurvey, which leave no waiting and no survey for the final checks.
        s.vSetWaiting(static_cast<TQZWaitKind>(i % 5));
        s.vStartWirelineMeasurement(i);
        s.vClearActivity();
        s.vStopSurvey();
    }
    stop.store(true);
    reader.join();
    EXPECT_TRUE(s.bIsNotSurveying());
    EXPECT_FALSE(s.bIsWaiting());
}

} // namespace
