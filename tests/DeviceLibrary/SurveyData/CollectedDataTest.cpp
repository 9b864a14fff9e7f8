// Collected data: offsets, continuous-station updates, well-path selection,
// section references and paths, clearing, the survey data block round trip,
// the refusal of older files and of damaged blocks (all or nothing), the busy
// cursor, and three threads at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "DeviceLibrary/Support/MXLock.h"
#include "DeviceLibrary/SurveyData/CollectedData.h"
#include "DeviceLibrary/SurveyData/JsonHelper.h"
#include "Platform/Controls.h"
#include "Platform/Exceptions.h"
#include "Platform/Json.h"
#include "SurveyTestData.h"
#include "support/TestSupport.h"

using namespace surveytest;

namespace {

// Writes the whole block into a fresh object and returns its text. The tests compare these texts
// to show that a read left the data untouched or reproduced it exactly.
std::string jsonText(const TCollectedData& data) {
    plat::JsonObject obj;
    data.vWriteJSON(obj);
    return obj.toString();
}

/// Reads a block into the data (keys the test does not give are empty).
void vRead(TCollectedData& data, const std::string& json) {
    // An ASSERT in a void helper returns only from the helper, so when parsing fails, vReadJSON is
    // skipped and the failure is still recorded.
    const auto obj = plat::parseJsonObject(json);
    ASSERT_TRUE(obj) << json;
    data.vReadJSON(*obj);
}

// Builds the smallest block these tests read: an empty north-seeking list plus SurveySettings. The
// azimuth offset goes in as text, so malformed values can be tried.
std::string surveySettings(const std::string& tf, const std::string& inc, const std::string& az) {
    return R"({"NS Stations":[],"SurveySettings":{"TFOffsets":)" + tf + R"(,"IncOffsets":)" + inc +
           R"(,"AzOffset":")" + az + R"("}})";
}

/// Stations once a second from `start`: two at rest at `depth`, then 1 m a
/// second, two at rest; azimuth drifting by `rate` degrees a second after
/// `driftFrom`.
void vAddStream(TCollectedData& data, uint16_t section, int32_t start, int32_t count, double depth,
                double rate, int32_t driftFrom) {
    for (int32_t i = 0; i < count; ++i) {
        const int32_t t = start + i;
        // Example with count 21 from depth 200: i 0 and 1 give 200, i 2 to 18 climb to 217, and i
        // 19 and 20 rest at 218, because i - 1 is clamped to count - 3 = 18.
        const double d = depth + std::clamp(i - 1, 0, count - 3);
        // The azimuth is 0 until driftFrom and then grows by rate degrees each second. The last
        // argument keeps the inclination at 30 degrees.
        data.vAddContinuousStation(
            contStation(t, section, d, rad(rate * std::max(0, t - driftFrom)), rad(30)));
    }
}

} // namespace

TEST(CollectedData, offsetsInEffectAtATime) {
    TCollectedData data;
    EXPECT_EQ(data.dGetTFOffset(100), 0.0);
    // An offset applies from its time on. The entry at time "0" is dropped, "0,2" written with a
    // decimal comma reads as 0.2, and the azimuth text "1.5" in degrees becomes 1.5 * pi / 180
    // radians.
    vRead(data, surveySettings(R"([{"time":"100","value":"0.1"},{"time":"200","value":"0.3"},)"
                               R"({"time":"0","value":"9"}])",
                               R"([{"time":"150","value":"0,2"}])", "1.5"));
    const struct {
        int32_t time;
        double tf, inc;
    } cases[] = {{0, 0, 0}, {99, 0, 0}, {100, 0.1, 0}, {150, 0.1, 0.2}, {200, 0.3, 0.2}, {5000, 0.3, 0.2}};
    // Before the first entry the offset is 0 (time 99). At 150 the toolface still uses the 0.1
    // from time 100, while the inclination's 0.2 takes effect.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        EXPECT_EQ(data.dGetTFOffset(c.time), c.tf);
        EXPECT_EQ(data.dGetIncOffset(c.time), c.inc);
    }
    EXPECT_EQ(data.GetTFOffsets().size(), 2u); // time "0" is skipped
    EXPECT_DOUBLE_EQ(data.dGetAzOffset(), 0.026179938779914945);
}

// Text that parses, with either separator, is kept as written. Empty or unparsable text is kept as
// empty and counts as 0, and the station gets that same offset on recalculation.
TEST(CollectedData, azimuthOffsetTextIsCheckedOnReading) {
    const struct {
        const char* text;
        const char* kept;
        double radians;
    } cases[] = {
        {"1.5", "1.5", 0.026179938779914945},
        {"1,5", "1,5", 0.026179938779914945},
        {"", "", 0},
        {"abc", "", 0},
        {"1.5.2", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TCollectedData data;
        // The station has no depth, so recalculation is also shown not to throw when the depth is
        // unset.
        data.iAddNSStation(nsStation(100, TBaseStation::UNSET_DEPTH, rad(10)));
        vRead(data, surveySettings("[]", "[]", c.text));
        EXPECT_EQ(data.sGetAzOffset(), c.kept);
        EXPECT_DOUBLE_EQ(data.dGetAzOffset(), c.radians);
        EXPECT_NO_THROW(data.vRecalculate(true));
        EXPECT_DOUBLE_EQ(data.GetNSStation(100).dGetAzimuthOffset(), c.radians);
    }
}

TEST(CollectedData, offsetsReachEveryStationAndClearingZeroesThem) {
    TCollectedData data;
    data.iAddNSStation(nsStation(100));
    data.vAddContReferenceStation(TContReferenceStation(1, stationtest::processedModel({})));
    data.vAddContinuousStation(contStation(150, 1));
    vRead(data, surveySettings(R"([{"time":"50","value":"0.1"}])", R"([{"time":"50","value":"0.2"}])", "2"));
    // Time 50 comes before every station, so the offsets in effect there reach the north-seeking,
    // reference and continuous stations alike.
    data.vApplyOffsets();
    EXPECT_EQ(data.GetNSStation(100).dGetToolfaceOffset(), 0.1);
    EXPECT_EQ(data.GetNSStation(100).dGetInclinationOffset(), 0.2);
    EXPECT_EQ(data.GetContReferences().begin()->second.dGetToolfaceOffset(), 0.1);
    EXPECT_EQ(data.GetContinuousStation(150).dGetIncOff(), 0.2);
    EXPECT_DOUBLE_EQ(data.GetContinuousStation(150).dGetAzOff(), rad(2));

    data.vAddSettingsUpdate("U1");
    data.vClearSurveySettings();
    // Clearing the survey settings zeroes the offsets already applied to each kind of station,
    // drops the settings updates and empties the azimuth text.
    EXPECT_EQ(data.GetNSStation(100).dGetToolfaceOffset(), 0.0);
    EXPECT_EQ(data.GetNSStation(100).dGetAzimuthOffset(), 0.0);
    EXPECT_EQ(data.GetContReferences().begin()->second.dGetInclinationOffset(), 0.0);
    EXPECT_EQ(data.GetContinuousStation(150).dGetAzOff(), 0.0);
    EXPECT_TRUE(data.GetSettingsUpdates().empty());
    EXPECT_EQ(data.sGetAzOffset(), "");
}

TEST(CollectedData, updatingAContinuousStationMeasuresFromTheSectionLength) {
    TCollectedData data;
    data.iAddNSStation(nsStation(10, 80.0, rad(33)));
    data.vAddContinuousStation(contStation(100, 1, 95.0));
    data.vAddContinuousStation(contStation(110, 1, 100.0));
    data.vAddTimeDepth(110, 100.0);
    // The station at time 110 is updated with logging on. The section runs from 95 m to 100 m,
    // which is where its length of 5 comes from.
    data.vUpdateContinuousStation(1, 110, true);
    const TContinuousStation s = data.GetContinuousStation(110);
    EXPECT_EQ(s.dGetDepth(), 100.0);
    EXPECT_EQ(s.dGetCourseLength(), 95.0);           // 100 minus the section's length of 5
    EXPECT_EQ(s.dGetAzOff(), 0.0);                   // offsets set (none in effect)
    EXPECT_NEAR(s.dGetAbsoluteAz(), rad(33), 1e-12); // no start reference: the latest north-seeking station

    // Not logged: the unset depth; a missing section or time: nothing.
    data.vUpdateContinuousStation(1, 100, false);
    EXPECT_FALSE(data.GetContinuousStation(100).bIsDepthSet());
    // Time 105 has no station and section 9 does not exist. Both updates are ignored without
    // throwing.
    EXPECT_NO_THROW(data.vUpdateContinuousStation(1, 105, true));
    EXPECT_NO_THROW(data.vUpdateContinuousStation(9, 100, true));
}

// Selecting a north-seeking station places it in the in log, the out log or both, depending on its
// run type, and only when it has a depth.
TEST(CollectedData, northSeekingStationsGoToTheLogsOfTheirRunType) {
    const struct {
        const char* name;
        double depth;
        TRunType runType;
        bool in, out;
    } cases[] = {
        {"bottom in both", 100, rtBottom, true, true},
        {"in run", 100, rtInRun, true, false},
        {"*in run*", 100, rtInRunStar, true, false},
        {"out run", 100, rtOutRun, false, true},
        {"*out run*", 100, rtOutRunStar, false, true},
        {"no depth in none", TBaseStation::UNSET_DEPTH, rtBottom, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TCollectedData data;
        TNSStation s = nsStation(100, c.depth);
        s.vSetRunType(c.runType);
        data.iAddNSStation(s);
        data.vSelectNSStation(100);
        data.vSelectNSStation(999); // no station: nothing
        EXPECT_EQ(data.GetWellPath().GetInLog().bIsNSSelected(100), c.in);
        EXPECT_EQ(data.GetWellPath().GetOutLog().bIsNSSelected(100), c.out);
        EXPECT_EQ(data.GetWellPath().GetInLog().iGetCount(), c.in ? 1 : 0); // recalculated
    }
}

// Only selected north-seeking stations are candidates: 10 at 100 m and 20 at 200 m. An end takes a
// candidate only when the distance is strictly less than the threshold, so 115 is exactly 15 from
// 100 and is not taken. A section being recorded drops a lone reference at one end.
TEST(CollectedData, sectionReferencesWithinTheThreshold) {
    const struct {
        const char* name;
        double sectionFirst, sectionLast;
        bool recording;
        TContRefType start, end;
    } cases[] = {
        {"both ends near selected stations", 101, 199, false, crtNorthSeeking, crtNorthSeeking},
        // With nothing recorded, section 0 is no section being recorded: it keeps half a reference.
        {"a candidate exactly at the threshold is not taken", 115, 199, false, crtNone, crtNorthSeeking},
        {"the section being recorded keeps no half reference", 115, 199, true, crtNone, crtNone},
        {"the section being recorded keeps both", 101, 199, true, crtNorthSeeking, crtNorthSeeking},
        {"far from every candidate", 400, 450, false, crtNone, crtNone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TCollectedData data;
        data.iAddNSStation(nsStation(10, 100.0));
        data.iAddNSStation(nsStation(20, 200.0));
        data.iAddNSStation(nsStation(30, 180.0)); // not selected: no candidate
        data.GetWellPath().vSelectNSStation(10, true);
        data.GetWellPath().vSelectNSStation(20, false);
        data.vAddContinuousStation(contStation(1000, 0, c.sectionFirst));
        data.vAddContinuousStation(contStation(1001, 0, (c.sectionFirst + c.sectionLast) / 2));
        data.vAddContinuousStation(contStation(1002, 0, c.sectionLast));
        if (c.recording)
            data.vSetCurrentSection(0);
        // With the 15 m threshold, 101 is 1 from station 10's 100 m and 199 is 1 from station 20's
        // 200 m, so both ends find a reference.
        data.vAssignSectionReferences(true, true, 15.0);
        const TContinuousSection s = data.GetContinuousSection(0);
        EXPECT_EQ(s.GetStartRefType(), c.start);
        EXPECT_EQ(s.GetEndRefType(), c.end);
        if (c.start == crtNorthSeeking) {
            EXPECT_EQ(s.iGetStartRefKey(), 10); // the station's time, not its depth
        }
        if (c.end == crtNorthSeeking) {
            EXPECT_EQ(s.iGetEndRefKey(), 20);
        }
    }
}

// Section 1 starts near station 10 and section 3 ends near station 20. Section 2, between them by
// first time, has no reference but is chained in, giving one path keyed by section 1. The path
// closes at section 3's end reference, and section 4 joins no path.
TEST(CollectedData, sectionsChainIntoPathsByTheirReferences) {
    TCollectedData data;
    data.iAddNSStation(nsStation(10, 100.0, rad(40), rad(30)));
    data.iAddNSStation(nsStation(20, 400.0, rad(40), rad(30)));
    data.GetWellPath().vSelectNSStation(10, true);
    data.GetWellPath().vSelectNSStation(20, true);
    // In order of first time: 1 starts near 100 m, 2 has no reference, 3
    // ends near 400 m, 4 has neither.
    const struct {
        uint16_t index;
        int32_t firstTime;
        double first, last;
    } sections[] = {{1, 1000, 100, 150}, {2, 2000, 160, 250}, {3, 3000, 260, 400}, {4, 4000, 600, 700}};
    for (const auto& s : sections) {
        data.vAddContinuousStation(contStation(s.firstTime, s.index, s.first));
        data.vAddContinuousStation(contStation(s.firstTime + 1, s.index, s.last));
    }
    data.vAssignSectionReferences(true, false, 15.0);

    const auto paths = data.GetContinuousPaths();
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths.at(1).GetSections(), (TContinuousPath::TSectionSet{1, 2, 3}));
    EXPECT_TRUE(paths.at(1).bCalculated);

    // Only calculated paths reach the well path, by the run of each section.
    data.vSelectContinuousPaths();
    const TSelectedStations in = data.GetWellPath().GetInLog().GetSelection();
    // The in log's continuous selection holds the indices of the path's three sections.
    EXPECT_EQ(in.GetSelectedCont(), (TStationKeySet{1, 2, 3}));
    EXPECT_TRUE(data.GetWellPath().GetOutLog().GetSelection().GetSelectedCont().empty());
}

TEST(CollectedData, pathsAreRebuiltFromScratchOnEveryAssignment) {
    TCollectedData data;
    data.iAddNSStation(nsStation(10, 201.0, rad(40), rad(30)));
    data.iAddNSStation(nsStation(20, 303.0, rad(40), rad(30)));
    data.iAddNSStation(nsStation(30, 500.0, rad(40), rad(30)));
    data.GetWellPath().vSelectNSStation(20, true);
    data.GetWellPath().vSelectNSStation(30, true);
    // Three sections with one drift of 0.5 degrees a second; each stream
    // starts from the tool's frame at the previous section's final rest.
    vAddStream(data, 2, 2000, 21, 200, 0.5, 2001);
    vAddStream(data, 3, 2021, 21, 300, 0.5, 2019);
    vAddStream(data, 4, 2042, 21, 482, 0.5, 2040);

    // First the third section starts near 303 m: one path (3, 4).
    data.vAssignSectionReferences(true, true, 5.0);
    // Stream 3 starts at 300, which is 3 from station 20's 303 and within 5. Stream 4 ends at 482
    // + 18 = 500, exactly station 30's depth. Stream 2 starts at 200, but station 10 is not
    // selected yet.
    ASSERT_EQ(data.GetContinuousPaths().size(), 1u);
    EXPECT_EQ(data.GetContinuousPaths().begin()->first, 3);

    // Then the second starts near 201 m and the third no longer has a start
    // of its own: one path (2, 3, 4), and nothing of the earlier one.
    data.GetWellPath().vSelectNSStation(10, true);
    // With 2 m, stream 2's start at 200 is 1 from station 10's 201, while stream 3's start at 300
    // is now 3 from 303, too far. The path runs from 2 through 4.
    data.vAssignSectionReferences(true, true, 2.0);
    const auto paths = data.GetContinuousPaths();
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths.at(2).GetSections(), (TContinuousPath::TSectionSet{2, 3, 4}));

    // The last section ends on its reference: its moving stations are true,
    // corrected over the whole path (an old path over 3 and 4 would have
    // corrected them again from the third section's start).
    const TContinuousSection last = data.GetContinuousSection(4);
    // Only the stations between section 4's first and last are checked. angleDiff wraps at 360
    // degrees, and 1e-4 degrees around the reference's 40 is allowed.
    for (const auto& [t, station] : last.GetStations()) {
        if (t < 2043 || t > 2061)
            continue;
        SCOPED_TRACE(t);
        EXPECT_LE(kvtest::angleDiff(station.dGetAzimuth() * 180.0 / PI, 40, 360), 1e-4);
    }
}

TEST(CollectedData, editedStationsForReferences) {
    TCollectedData data;
    TNSStation s = nsStation(100, 10.0, rad(30), rad(40));
    s.vSetGyroTF(rad(5));
    s.vSetGravTF(rad(6));
    data.iAddNSStation(s);
    EXPECT_NEAR(data.GetEditedNSStation(100).dGetAzimuth(), rad(30), 1e-12);

    // The edit sets the azimuth to 50 degrees. GetEditedNSStation returns that azimuth with the
    // gyro toolface zeroed and leaves the inclination and gravity toolface as they were.
    data.GetWellPath().vSetStationEdit(100, rad(50), TSurveyLogStationEdit::NOT_EDITED);
    const TNSStation edited = data.GetEditedNSStation(100);
    EXPECT_NEAR(edited.dGetAzimuth(), rad(50), 1e-12);
    EXPECT_EQ(edited.dGetGyroTF(), 0.0);
    EXPECT_NEAR(edited.dGetInclination(), rad(40), 1e-12);
    EXPECT_NEAR(edited.dGetGravTF(), rad(6), 1e-12);
    EXPECT_NEAR(data.GetNSStation(100).dGetAzimuth(), rad(30), 1e-12); // the stored station stays
    EXPECT_THROW(data.GetEditedNSStation(101), plat::EResNotFound);
}

TEST(CollectedData, clearingReturnsToAnEmptySurvey) {
    TCollectedData data;
    data.vSetRecording(true);
    data.vSetCurrentSection(4);
    data.iAddNSStation(nsStation(100, 10.0));
    data.vAddTimeDepth(100, 10.0);
    data.vRecalculate(true);
    data.vSelectNSStation(100);
    ASSERT_FALSE(data.GetWellPath().GetInLog().bIsEmpty());
    vRead(data, surveySettings(R"([{"time":"5","value":"1"}])", "[]", "3"));

    // vClear empties the stations, the time-depth log, the logs, the selection and the offsets. It
    // keeps the recording flag and the current section, so the current path still starts at
    // section 4.
    data.vClear();
    EXPECT_FALSE(data.bHasStations());
    EXPECT_TRUE(data.GetTimeDepthLog().empty());
    EXPECT_TRUE(data.GetWellPath().GetInLog().bIsEmpty());
    EXPECT_FALSE(data.GetWellPath().bIsStationSelected(100));
    EXPECT_TRUE(data.GetTFOffsets().empty());
    EXPECT_EQ(data.sGetAzOffset(), "");
    EXPECT_TRUE(data.bIsRecording());
    EXPECT_EQ(data.GetCurrentPath().iGetFirstSection(), 4);
}

TEST(CollectedData, surveyBlockRoundTripsKeyForKeyAndByteForByte) {
    TCollectedData data;
    data.vSetRecording(true);
    // North-seeking stations with depths from the log, continuous sections
    // with depth points, one memory station and a reference.
    for (int32_t i = 0; i < 5; ++i) {
        const int32_t t = 1700000000 + 100 * i;
        data.vRecordDepthPoint(TDepthPoint(t, 0, 50.0 + 10 * i, 0));
        data.iAddNSStation(nsStation(t, TBaseStation::UNSET_DEPTH, rad(40 + i), rad(30)));
    }
    for (int32_t i = 0; i < 12; ++i) {
        const int32_t t = 1700000010 + i;
        data.vRecordDepthPoint(TDepthPoint(t, 0, 50.0 + 0.37 * i, -1.0 / 3));
        data.vAddContinuousStation(contStation(t, static_cast<uint16_t>(1 + i / 6), TBaseStation::UNSET_DEPTH,
                                               rad(10 + i), rad(30), rad(2)));
    }
    data.vAddTimeDepthAndMemoryStation(1700001000, 99.125, 0, 30);
    data.vAddContReferenceStation(TContReferenceStation(1, stationtest::processedModel({})));
    vRead(data, surveySettings(R"([{"time":"1700000000","value":"0.01"}])",
                               R"([{"time":"1700000100","value":"-0.02"}])", "0.75"));
    data.vRecalculate(true);
    for (int32_t i = 0; i < 5; ++i)
        data.vSelectNSStation(1700000000 + 100 * i);
    data.GetWellPath().vSetStationEdit(1700000100, rad(44.5), TSurveyLogStationEdit::NOT_EDITED);
    data.vAssignSectionReferences(true, true, 15.0);
    data.vSelectContinuousPaths();
    ASSERT_FALSE(data.GetWellPath().GetInLog().bIsEmpty());

    // The same block is written into an object and streamed through JsonWriter. Both must give
    // identical text, and reading into a fresh copy and writing again must as well.
    const std::string written = jsonText(data);
    // Streamed into a writer, the block is the same text.
    std::string streamed;
    plat::JsonWriter writer(streamed);
    writer.beginObject();
    data.vWriteJSON(writer);
    writer.endObject();
    EXPECT_EQ(streamed, written);

    TCollectedData copy;
    vRead(copy, written);
    const std::string again = jsonText(copy);
    EXPECT_EQ(again, written);

    // Key for key, in the order of the block.
    const auto obj = plat::parseJsonObject(written);
    std::vector<std::string> keys;
    // pairs() returns the keys in the order of the text, which is the order in which the writer
    // emitted them.
    for (const auto& [key, value] : obj->pairs())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"NS Stations", "ContinuousStations", "ContinuousReferences",
                                              "SystemInfo", "SurveyParams", "Memory Stations", "TimeDepth",
                                              "ManualStations", "WellPath", "SurveySettings"}));
    EXPECT_EQ(copy.GetTimeDepthLog(), data.GetTimeDepthLog());
    // Station 1700000200 is the third by time and reads number 3 after the round trip.
    EXPECT_EQ(copy.GetNSStation(1700000200).iGetStationNumber(), 3);
    EXPECT_EQ(copy.GetWellPath().GetInLog().iGetCount(), data.GetWellPath().GetInLog().iGetCount());
    EXPECT_NEAR(copy.GetWellPath().GetStationEdit(1700000100).Az, rad(44.5), 1e-14); // 15 digits
    EXPECT_EQ(copy.GetIncOffsets(), data.GetIncOffsets());

    // Settings updates are written but not read back.
    data.vAddSettingsUpdate("S1");
    TCollectedData third;
    vRead(third, jsonText(data));
    EXPECT_TRUE(third.GetSettingsUpdates().empty());
}

// Removing PlannedLog from WellPath makes the block old style. The read throws before any part is
// taken, so the fresh data stays empty.
TEST(CollectedData, anOldStyleFileIsRefusedBeforeAnythingIsRead) {
    TCollectedData source;
    source.iAddNSStation(nsStation(100, 10.0));
    source.vSelectNSStation(100);
    auto obj = plat::parseJsonObject(jsonText(source));
    static_cast<plat::JsonObject*>(obj->get("WellPath"))->removePair("PlannedLog");

    TCollectedData data;
    EXPECT_THROW(data.vReadJSON(*obj), EOldStyleDataFile);
    EXPECT_FALSE(data.bHasStations());
    EXPECT_TRUE(data.GetTimeDepthLog().empty());
    EXPECT_FALSE(data.GetWellPath().bIsStationSelected(100));
}

namespace {

/// A block whose named member (a pair of the root, or "SurveySettings/<key>")
/// holds a text in place of its list or object.
std::string withWrongKind(const std::string& block, const std::string& member) {
    auto obj = plat::parseJsonObject(block);
    plat::JsonObject* holder = obj.get();
    std::string key = member;
    // For a path with a slash, the part before it names an object at the root and the part after
    // it names the key inside that object.
    if (const size_t slash = member.find('/'); slash != std::string::npos) {
        holder = obj->getObject(member.substr(0, slash));
        key = member.substr(slash + 1);
    }
    // The key is removed and added again with a text value, so the member is present but has the
    // wrong kind.
    holder->removePair(key);
    holder->addPair(key, "not a list");
    return obj->toString();
}

} // namespace

// Each damaged block is read into data that already holds a station, a log point and a selection.
// Whatever is thrown, the written text must equal the text from before, so a read either takes the
// whole block or changes nothing.
TEST(CollectedData, aBlockThatDoesNotReadWhollyAddsNothing) {
    TCollectedData source;
    source.vSetRecording(true);
    for (int32_t i = 0; i < 3; ++i) {
        source.vRecordDepthPoint(TDepthPoint(1700000000 + i, 0, 10.0 + i, 0));
        source.iAddNSStation(nsStation(1700000000 + i, TBaseStation::UNSET_DEPTH, rad(40 + i), rad(30)));
    }
    source.vAddContinuousStation(
        contStation(1700000010, 1, TBaseStation::UNSET_DEPTH, rad(10), rad(30), rad(2)));
    source.vAddTimeDepthAndMemoryStation(1700001000, 99.125, 0, 30);
    vRead(source, surveySettings(R"([{"time":"1700000000","value":"0.01"}])", "[]", "0.75"));
    source.vRecalculate(true);
    source.vSelectNSStation(1700000001);
    const std::string good = jsonText(source);
    // The memory station is read after the north-seeking and continuous ones.
    std::string badMemory = good;
    const std::string found = "\"Found\":[";
    ASSERT_NE(badMemory.find(found), std::string::npos);
    // An object with a non-numeric Index goes at the front of the Found list. The text still
    // parses as JSON, so the damage shows only when the memory stations are read.
    badMemory.insert(badMemory.find(found) + found.size(), R"({"Index":"x"})");
    ASSERT_TRUE(plat::parseJsonObject(badMemory));

    struct Case {
        std::string name;
        std::string block;
        std::string damage; ///< EDamagedDataFile's text; empty: the element's own error
    };
    // An empty station object reads, and then a reference whose Packet does not decode fails. The
    // good station read before it must not be kept.
    std::vector<Case> cases = {
        {"a damaged reference after a good station",
         R"({"NS Stations":[{}],"ContinuousReferences":[{"Packet":"%"}]})", ""},
        {"a damaged memory station after good stations", badMemory, ""},
    };
    for (const char* member : {"NS Stations", "Raw Stations", "ContinuousStations", "ContinuousReferences",
                               "Memory Stations", "TimeDepth", "ManualStations", "WellPath", "SurveySettings",
                               "SurveySettings/TFOffsets", "SurveySettings/IncOffsets"}) {
        const std::string path = member;
        // For "SurveySettings/TFOffsets" the key is "TFOffsets". For a plain member, find gives
        // npos, and npos + 1 wraps to 0, so the key is the whole member.
        const std::string key = path.substr(path.find('/') + 1);
        // Only WellPath and SurveySettings are expected as objects. Every other member is expected
        // as a list, and the message names the member with the kind it should have.
        const bool object = key == "WellPath" || key == "SurveySettings";
        cases.push_back({path + " of the wrong kind", withWrongKind(good, path),
                         "\"" + key + "\" is not " + (object ? "an object" : "a list")});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCollectedData data;
        data.iAddNSStation(nsStation(1600000000, 5.0, rad(12), rad(3)));
        data.vAddTimeDepth(1600000000, 5.0);
        data.vSelectNSStation(1600000000);
        const std::string before = jsonText(data);
        const auto obj = plat::parseJsonObject(c.block);
        ASSERT_TRUE(obj);
        try {
            data.vReadJSON(*obj);
            ADD_FAILURE() << "the block was read";
        } catch (const EDamagedDataFile& e) {
            EXPECT_EQ(e.what(), c.damage);
        } catch (const std::exception& e) {
            // A case with no expected text may throw any exception. A case with expected text must
            // throw EDamagedDataFile with exactly that text.
            EXPECT_TRUE(c.damage.empty()) << "not refused as damaged: " << e.what();
        }
        EXPECT_EQ(jsonText(data), before);
    }

    // The whole block still reads, stations, log and selection alike.
    TCollectedData data;
    // After every refusal, the undamaged block still reads and writes back the same text, so each
    // refusal came from the damage alone.
    vRead(data, good);
    EXPECT_EQ(jsonText(data), good);
}

// The push hook checks whether the data mutex is free while the cursor changes. Calls from the
// tool thread must push nothing, and the three calls on this thread push one cursor each.
TEST(CollectedData, theBusyCursorShowsOnlyOnTheGuiThreadAndOutsideTheDataMutex) {
    TCollectedData data;
    data.iAddNSStation(nsStation(100, 10.0));
    std::mutex seenMutex;
    std::vector<std::thread::id> pushedOn;
    bool lockedDuringPush = false;
    plat::setCursorHooks(
        [&](int) {
            // Another thread can take the data mutex while the cursor changes.
            bool free = false;
            // The probe runs on its own thread, since the hook's thread could be the one that
            // holds the mutex.
            std::thread probe([&] {
                free = data.GetDataMutex().try_lock();
                if (free)
                    data.GetDataMutex().unlock();
            });
            probe.join();
            std::lock_guard<std::mutex> lock(seenMutex);
            pushedOn.push_back(std::this_thread::get_id());
            lockedDuringPush = lockedDuringPush || !free;
        },
        [] {});

    std::thread tool([&] {
        data.vRecalculate(true);
        data.vAssignSectionReferences(true, true, 15);
        data.vUpdateContinuousStation(0, 0, true);
        data.vClear();
    });
    tool.join();
    // None of the four calls made on the tool thread changes the cursor.
    EXPECT_TRUE(pushedOn.empty());

    data.vRecalculate(true);
    data.vResetWellPath();
    data.vClear();
    plat::setCursorHooks({}, {});
    // One push each for vRecalculate, vResetWellPath and vClear on this thread. The cursor is back
    // to the default afterwards.
    EXPECT_EQ(pushedOn.size(), 3u);
    for (const std::thread::id& id : pushedOn)
        EXPECT_EQ(id, std::this_thread::get_id());
    EXPECT_FALSE(lockedDuringPush);
    EXPECT_EQ(plat::currentCursor(), plat::crDefault);
}

TEST(CollectedDataThreads, depthPointsStationsAndFileWritingAtOnce) {
    // One thread records depth points, one adds stations and recalculates as
    // the measurements do, one writes the survey data block and reads the
    // well path. Nothing may be lost and nothing may race.
    constexpr int POINTS = 1500;
    // The collector's times run from 100000 to 101499 and the tool's from 200000 on, so the two
    // never write the same time-depth entry.
    constexpr int STATIONS = 120;
    TCollectedData data;
    data.vSetRecording(true);
    std::atomic<bool> toolDone{false};

    std::thread collector([&] {
        for (int i = 0; i < POINTS; ++i)
            data.vRecordDepthPoint(TDepthPoint(100000 + i, static_cast<uint32_t>(i), 0.5 * i, 1.0));
    });
    // Each station goes to section k / 10, so each group of ten stations shares a section, and
    // each round adds two time-depth points, at t and t + 1.
    std::thread tool([&] {
        for (int k = 0; k < STATIONS; ++k) {
            const int32_t t = 200000 + 10 * k;
            data.vAddTimeDepth(t, 10.0 + k);
            data.iAddNSStation(nsStation(t, TBaseStation::UNSET_DEPTH, rad(20 + k % 7), rad(30)));
            data.vAddContinuousStation(
                contStation(t + 1, static_cast<uint16_t>(k / 10), 10.0 + k, rad(15), rad(30)));
            data.vAddTimeDepth(t + 1, 10.0 + k);
            data.vClearCurrentSection();
            data.vRecalculate(true);
            data.vSelectNSStation(t);
            data.vAssignSectionReferences(true, true, 15.0);
            data.vSelectContinuousPaths();
        }
        toolDone = true;
    });
    std::string lastText;
    size_t inLogSeen = 0;
    int comparisons = 0;
    std::thread writer([&] {
        int rounds = 0;
        // The loop keeps going until the tool is done and at least two rounds have run, so both
        // the object form and the streamed form are written at least once.
        while (!toolDone || rounds < 2) {
            if (rounds % 2 == 0) {
                plat::JsonObject obj;
                data.vWriteJSON(obj);
                lastText = obj.toString();
            } else {
                lastText.clear();
                plat::JsonWriter streamed(lastText);
                streamed.beginObject();
                data.vWriteJSON(streamed);
                streamed.endObject();
            }
            // inLogSeen keeps the largest in-log size seen while the tool works. comparisons
            // counts the rounds in which the run comparison was not RUNS_EMPTY.
            inLogSeen = std::max(inLogSeen, data.GetWellPath().GetInLog().GetStations().size());
            comparisons += data.GetWellPath().dGetRunComparison() != TWellPath::RUNS_EMPTY;
            ++rounds;
        }
    });
    collector.join();
    tool.join();
    writer.join();

    const auto log = data.GetTimeDepthLog();
    // 1500 collector points plus two points for each of the 120 stations makes 1500 + 240 = 1740
    // entries.
    EXPECT_EQ(log.size(), static_cast<size_t>(POINTS + 2 * STATIONS));
    // The collector's last point, at time 101499, has depth 0.5 * 1499 = 749.5.
    EXPECT_EQ(log.at(100000 + POINTS - 1), 0.5 * (POINTS - 1));
    EXPECT_EQ(data.iGetNSStationCount(), static_cast<size_t>(STATIONS));
    // Each station is the deepest when it is taken, so Bottom: in both logs.
    EXPECT_EQ(data.GetWellPath().GetInLog().GetSelection().GetSelectedNS().size(),
              static_cast<size_t>(STATIONS));
    EXPECT_EQ(data.GetWellPath().GetOutLog().GetSelection().GetSelectedNS().size(),
              static_cast<size_t>(STATIONS));
    EXPECT_GT(inLogSeen, 0u);
    EXPECT_GT(comparisons, 0);

    // The last block written holds everything, and reads back whole.
    TCollectedData copy;
    // The final block is read into a fresh copy, which has to hold the same log and station count
    // as the data.
    vRead(copy, jsonText(data));
    EXPECT_EQ(copy.GetTimeDepthLog(), log);
    EXPECT_EQ(copy.iGetNSStationCount(), static_cast<size_t>(STATIONS));
    EXPECT_FALSE(lastText.empty());
}
