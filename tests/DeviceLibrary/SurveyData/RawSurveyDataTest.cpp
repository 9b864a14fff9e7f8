// Raw survey data: the time/depth log and its depth points, memory and
// manual stations, the reference points of the run, depth recomputation and
// its JSON keys.
#include <gtest/gtest.h>

#include <string>

#include "DeviceLibrary/SurveyData/RawSurveyData.h"
#include "Platform/Exceptions.h"
#include "Platform/Json.h"
#include "SurveyTestData.h"

using namespace surveytest;

namespace {

std::string jsonText(const TRawSurveyData& data) {
    plat::JsonObject obj;
    data.vWriteJSON(obj);
    return obj.toString();
}

/// The text of one key of the written block.
std::string keyText(const TRawSurveyData& data, const char* key) {
    plat::JsonObject obj;
    data.vWriteJSON(obj);
    return obj.get(key)->toString();
}

} // namespace

TEST(RawSurveyData, depthPointsAreLoggedOnlyOnceRecording) {
    TRawSurveyData data;
    data.vRecordDepthPoint(TDepthPoint(100, 0, 5.0, 0));
    EXPECT_TRUE(data.GetTimeDepthLog().empty());
    EXPECT_EQ(data.lastPoint().depth, 5.0);

    data.vSetRecording(true);
    data.vRecordDepthPoint(TDepthPoint(100, 0, 5.0, 0));
    data.vRecordDepthPoint(TDepthPoint(100, 500, 6.0, 0));
    data.vRecordDepthPoint(TDepthPoint(101, 0, 7.0, 0));
    EXPECT_EQ(data.GetTimeDepthLog(), (TRawSurveyData::TTimeDepthLog{{100, 6.0}, {101, 7.0}}));

    const TDepthPoint point = data.GetDepthPoint(101);
    EXPECT_EQ(point.time, 101);
    EXPECT_EQ(point.tick, 0u);
    EXPECT_EQ(point.depth, 7.0);
    EXPECT_EQ(point.speed, -1.0);
    EXPECT_EQ(point.direction, TDepthPoint::Down);
    EXPECT_EQ(point.text, "NONE");

    // Clearing keeps the recording flag.
    data.vClear();
    data.vAddDepthPoint(TDepthPoint(200, 0, 1.0, 0));
    EXPECT_EQ(data.GetTimeDepthLog().size(), 1u);
}

TEST(RawSurveyData, depthLookupFailures) {
    TRawSurveyData data;
    try {
        data.dGetDepthAtTime(100);
        FAIL() << "empty log gave a depth";
    } catch (const plat::ERangeError& e) {
        EXPECT_STREQ(e.what(), "No Data In Time/Depth Log");
    }
    data.vAddTimeDepth(100, 1.0);
    data.vAddTimeDepth(102, 3.0);
    try {
        data.dGetDepthAtTime(101); // no interpolation
        FAIL() << "a time between two entries gave a depth";
    } catch (const plat::EResNotFound& e) {
        EXPECT_STREQ(e.what(), "No Depth Found For Timestamp");
    }
    EXPECT_EQ(data.dGetDepthAtTimeOrZero(101), 0.0);
    EXPECT_EQ(data.dGetDepthAtTimeOrZero(102), 3.0);
    EXPECT_THROW(data.GetDepthPoint(101), plat::EResNotFound);
}

TEST(RawSurveyData, memoryStationsTakeTheirDepthFromTheLog) {
    TRawSurveyData data;
    data.vAddTimeDepth(50, 12.5);
    // A memory station with no logged depth raises and is not stored.
    EXPECT_THROW(data.vAddMemoryStation(60, 99.0, 30), plat::EResNotFound);
    EXPECT_TRUE(data.GetMemoryStations().empty());

    data.vAddMemoryStation(50, 99.0, 30);
    data.vAddTimeDepthAndMemoryStation(70, 20.0, 99.0, 40);
    data.vAddTimeDepthAndMemoryStation(70, 25.0, 99.0, 45); // the first station at a time stays
    const auto memory = data.GetMemoryStations();
    ASSERT_EQ(memory.size(), 2u);
    EXPECT_EQ(memory.at(50).dGetDepth(), 12.5);
    EXPECT_EQ(memory.at(70).dGetDepth(), 20.0);
    EXPECT_EQ(memory.at(70).iGetDuration(), 40);
    EXPECT_EQ(data.dGetDepthAtTime(70), 25.0);
}

TEST(RawSurveyData, referencePointsAndTheBottom) {
    TRawSurveyData data;
    data.vFindReferencePoints();
    EXPECT_EQ(data.GetFirstPoint(), TReferencePoint(0, 0.0));

    data.iAddNSStation(nsStation(100, 10.0));
    data.iAddNSStation(nsStation(300, 30.0));
    data.vAddTimeDepth(100, 10.0);
    data.vAddTimeDepth(200, 90.0); // deeper, but no station was taken there
    data.vAddTimeDepth(300, 30.0);
    data.vAddTimeDepth(400, 30.0);
    data.vFindReferencePoints();
    EXPECT_EQ(data.GetFirstPoint(), TReferencePoint(100, 10.0));
    EXPECT_EQ(data.GetLastPoint(), TReferencePoint(300, 30.0));
    EXPECT_EQ(data.GetBottomPoint(), TReferencePoint(300, 30.0));

    // Memory stations decide first and last even when north-seeking ones lie outside them.
    data.vAddMemoryStation(400, 0, 10);
    data.vAddTimeDepthAndMemoryStation(250, 20.0, 0, 10);
    data.vFindReferencePoints();
    EXPECT_EQ(data.GetFirstPoint(), TReferencePoint(250, 20.0));
    EXPECT_EQ(data.GetLastPoint(), TReferencePoint(400, 30.0));
    EXPECT_EQ(data.GetBottomPoint(), TReferencePoint(300, 30.0)); // equal depth keeps the earlier point
}

TEST(RawSurveyData, stationDepthsCourseLengthsAndRunTypes) {
    TRawSurveyData data;
    data.iAddNSStation(nsStation(100));
    data.iAddNSStation(nsStation(200));
    data.iAddNSStation(nsStation(250)); // not logged
    data.iAddNSStation(nsStation(300));
    data.vAddTimeDepth(100, 100.0);
    data.vAddTimeDepth(200, 130.0);
    data.vAddTimeDepth(300, 40.0);
    // A section of two stations is left as it is by the full recomputation.
    data.vAddContinuousStation(contStation(150, 1, 7.0));
    data.vAddContinuousStation(contStation(160, 1, 8.0));
    data.vAddTimeDepth(150, 110.0);
    data.vAddTimeDepth(160, 120.0);

    // The first and last points come from the stations' depths as they stand,
    // so the run types settle on the second pass.
    data.vRecalculateDepths();
    EXPECT_EQ(data.GetNSStation(100).GetRunType(), rtInRun);
    data.vRecalculateDepths();
    const struct {
        int32_t time;
        bool depthSet;
        double depth, courseLength;
        TRunType runType;
    } expected[] = {
        {100, true, 100.0, 100.0, rtInRunStar},
        {200, true, 130.0, 30.0, rtBottom},
        {250, false, 0, 0, rtBottom}, // unset depth, course length and run type untouched
        {300, true, 40.0, 40.0, rtOutRunStar},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.time);
        const TNSStation s = data.GetNSStation(e.time);
        EXPECT_EQ(s.bIsDepthSet(), e.depthSet);
        if (e.depthSet) {
            EXPECT_DOUBLE_EQ(s.dGetDepth(), e.depth);
            EXPECT_DOUBLE_EQ(s.dGetCourseLength(), e.courseLength);
        }
        EXPECT_EQ(s.GetRunType(), e.runType);
    }
    EXPECT_EQ(data.GetContinuousStation(150).dGetDepth(), 7.0);

    // A third station puts the section through the depth merger.
    data.vAddContinuousStation(contStation(170, 1));
    data.vAddTimeDepth(170, 125.0);
    data.vRecalculateDepths();
    EXPECT_EQ(data.GetContinuousStation(150).dGetDepth(), 110.0);
    EXPECT_EQ(data.GetContinuousStation(170).dGetCourseLength(), 5.0);
}

TEST(RawSurveyData, jsonKeysOrdersAndRoundTrip) {
    TRawSurveyData empty;
    EXPECT_EQ(keyText(empty, "Memory Stations"), "[]");
    EXPECT_EQ(keyText(empty, "TimeDepth"), "[]");
    EXPECT_EQ(keyText(empty, "ManualStations"), "[]");

    TRawSurveyData data;
    data.vAddTimeDepthAndMemoryStation(10, 1.5, 0, 5);
    data.vAddTimeDepthAndMemoryStation(20, 2.25, 0, 5);
    data.vAddTimeDepth(15, 1.75);
    EXPECT_EQ(keyText(data, "TimeDepth"),
              R"([{"Time":"10","Depth":"1.5"},{"Time":"15","Depth":"1.75"},{"Time":"20","Depth":"2.25"}])");
    const std::string memory = keyText(data, "Memory Stations");
    EXPECT_LT(memory.find(R"("Timestamp":"20")"), memory.find(R"("Timestamp":"10")")); // newest first

    const auto obj = plat::parseJsonObject(jsonText(data));
    TRawSurveyData copy;
    copy.vReadJSON(*obj);
    EXPECT_EQ(copy.GetTimeDepthLog(), data.GetTimeDepthLog());
    EXPECT_EQ(jsonText(copy), jsonText(data));
}

TEST(RawSurveyData, readingRebuildsAnEmptyLogFromTheStations) {
    auto obj = plat::parseJsonObject("{}");
    TRawSurveyData source;
    source.iAddNSStation(nsStation(100, 40.0));
    source.iAddNSStation(nsStation(110));                    // unset depth logs as 0
    source.vAddContinuousStation(contStation(100, 1, 39.0)); // the north-seeking station overrides
    source.vAddContinuousStation(contStation(90, 1, 38.0));
    source.vWriteJSON(*obj);
    ASSERT_EQ(obj->get("TimeDepth")->toString(), "[]");

    TRawSurveyData copy;
    copy.vReadJSON(*obj);
    EXPECT_EQ(copy.GetTimeDepthLog(), (TRawSurveyData::TTimeDepthLog{{90, 38.0}, {100, 40.0}, {110, 0.0}}));
}

TEST(RawSurveyData, timeDepthElementsWithoutATimeGoUnderTimeZero) {
    const auto obj =
        plat::parseJsonObject(R"({"NS Stations":[],"TimeDepth":[{"Depth":"4.5"},{"Time":"x","Depth":"5.5"},)"
                              R"({"Time":"1e12","Depth":"6.5"},{"Time":"7","Depth":"8,25"}]})");
    TRawSurveyData data;
    data.vReadJSON(*obj);
    EXPECT_EQ(data.GetTimeDepthLog(), (TRawSurveyData::TTimeDepthLog{{0, 6.5}, {7, 8.25}}));
}

TEST(RawSurveyData, manualStationsReadBackUnderTheirNumbers) {
    // The block lists manual stations highest number first and holds no numbers.
    const auto obj = plat::parseJsonObject(
        R"({"NS Stations":[],"ManualStations":[{"Azimuth":"0.2","Depth":"20"},{"Azimuth":"0.1","Depth":"10"}]})");
    TRawSurveyData data;
    data.vReadJSON(*obj);
    EXPECT_EQ(data.GetManualStation(1).dGetDepth(), 10.0);
    EXPECT_EQ(data.GetManualStation(2).dGetDepth(), 20.0);
    EXPECT_TRUE(data.bHasManualStation(2));
    try {
        data.GetManualStation(3);
        FAIL() << "no error for a missing manual station";
    } catch (const plat::EResNotFound& e) {
        EXPECT_STREQ(e.what(), "3 Manual Station Not Found.");
    }
    const TSurveyLogStation logStation = data.GetManualSurveyLogStation(2);
    EXPECT_EQ(logStation.GetSourceType(), slsManual);
    EXPECT_EQ(logStation.iGetSourceIndex(), 2);

    // Manual stations do not replace a depth already listed.
    data.iAddNSStation(nsStation(5, 10.0));
    const TDepthStationMap map = data.GetSurveyLogStations({5}, {}, {1, 2});
    EXPECT_EQ(map.at(10.0).GetSourceType(), slsNSStation);
    EXPECT_EQ(map.at(20.0).GetSourceType(), slsManual);
    EXPECT_THROW(data.GetSurveyLogStations({}, {}, {9}), plat::EResNotFound);

    // Written back, the same block.
    plat::JsonObject again;
    data.vWriteJSON(again);
    TRawSurveyData copy;
    copy.vReadJSON(again);
    EXPECT_EQ(copy.GetManualStation(2).dGetAzimuth(), 0.2);
}
