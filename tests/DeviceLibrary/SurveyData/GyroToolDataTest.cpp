// Gyro tool data: numbering and replacing stations, lookups, survey-log
// stations by depth, its JSON keys and the two raw exports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DeviceLibrary/SurveyData/GyroToolData.h"
#include "Platform/Exceptions.h"
#include "Platform/Json.h"
#include "Platform/Text.h"
#include "SurveyTestData.h"

using namespace surveytest;

namespace {

// Writes the data into a fresh JSON object and returns its text, so tests can compare whole
// outputs as strings, both for a round trip and for checking that a copy writes exactly what its
// source wrote.
std::string jsonText(const TGyroToolData& data) {
    plat::JsonObject obj;
    data.vWriteJSON(obj);
    return obj.toString();
}

} // namespace

// iAddNSStation returns the station count after the add when the time is new (1, 2, 3 here).
// Stations are numbered in the order they were added, not by time, so the station at time 30 gets
// 1.
TEST(GyroToolData, addingAtAHeldTimeReplacesWithTheCountPlusOne) {
    TGyroToolData data;
    EXPECT_EQ(data.iAddNSStation(nsStation(30, 1.0)), 1);
    EXPECT_EQ(data.iAddNSStation(nsStation(10, 2.0)), 2);
    EXPECT_EQ(data.iAddNSStation(nsStation(20, 3.0)), 3);
    EXPECT_EQ(data.GetNSStation(30).iGetStationNumber(), 1);
    EXPECT_EQ(data.GetNSStation(10).iGetStationNumber(), 2);

    // Adding at the held time 10 replaces that station: the count stays 3 and the depth becomes
    // 9.0. The returned number is the count plus one, 3 + 1 = 4, and the replacing station takes
    // that number.
    EXPECT_EQ(data.iAddNSStation(nsStation(10, 9.0)), 4);
    EXPECT_EQ(data.iGetNSStationCount(), 3u);
    EXPECT_EQ(data.GetNSStation(10).dGetDepth(), 9.0);
    EXPECT_EQ(data.GetNSStation(10).iGetStationNumber(), 4);

    // Read back, the stations are numbered in time order.
    const auto obj = plat::parseJsonObject(jsonText(data));
    // Reading renumbers by time: the stored numbers 2→4, 3 and 1 at times 10, 20 and 30 become 1,
    // 2 and 3.
    TGyroToolData copy;
    copy.vReadJSON(*obj);
    EXPECT_EQ(copy.GetNSStation(10).iGetStationNumber(), 1);
    EXPECT_EQ(copy.GetNSStation(20).iGetStationNumber(), 2);
    EXPECT_EQ(copy.GetNSStation(30).iGetStationNumber(), 3);
}

TEST(GyroToolData, lookupsAndTheirFailures) {
    TGyroToolData data;
    EXPECT_FALSE(data.bHasStations());
    // With no stations, GetLastNSStation gives a default station with timestamp 0 instead of
    // throwing, while GetNSStation of an unknown time throws.
    EXPECT_EQ(data.GetLastNSStation().iGetTimestamp(), 0);
    EXPECT_THROW(data.GetNSStation(5), plat::EResNotFound);

    data.vAddContReferenceStation(TContReferenceStation(1, stationtest::processedModel({})));
    stationtest::ProcessedFields other;
    other.azimuth = 2.5f;
    // This second reference differs only in azimuth. The map still holds one entry afterwards, and
    // that entry is the first station, numbered 1.
    data.vAddContReferenceStation(TContReferenceStation(2, stationtest::processedModel(other)));
    ASSERT_EQ(data.GetContReferences().size(), 1u);
    EXPECT_EQ(data.GetContReferences().begin()->second.iGetStationNumber(), 1);
    // A reference station alone is enough for bHasStations.
    EXPECT_TRUE(data.bHasStations());

    // A section exists only once a continuous station carrying its index has been added; here that
    // is index 4.
    EXPECT_FALSE(data.bHasContinuousSection(4));
    data.vAddContinuousStation(contStation(500, 4, 1.0));
    EXPECT_TRUE(data.bHasContinuousSection(4));
    EXPECT_EQ(data.GetContinuousStation(500).iGetTimestamp(), 500);
    // The error for a missing continuous timestamp names the timestamp and speaks of every
    // section, not of one.
    try {
        data.GetContinuousStation(501);
        FAIL() << "no error for a missing continuous station";
    } catch (const plat::EResNotFound& e) {
        EXPECT_STREQ(e.what(), "501 not found in any continuous section.");
    }
    // An unknown section index throws rather than giving a null pointer.
    try {
        data.pGetContinuousSection(9);
        FAIL() << "no error for a missing section";
    } catch (const plat::EResNotFound& e) {
        EXPECT_STREQ(e.what(), "Unable to find continuous stations Index 9");
    }

    data.iAddNSStation(nsStation(40));
    data.iAddNSStation(nsStation(60));
    // The last station is the one with the latest timestamp, 60. bIsNSStationValid matches times
    // exactly, so 41 is false.
    EXPECT_EQ(data.GetLastNSStation().iGetTimestamp(), 60);
    EXPECT_TRUE(data.bIsNSStationValid(40));
    EXPECT_FALSE(data.bIsNSStationValid(41));

    // vClear removes the reference and continuous stations as well as the north-seeking ones.
    data.vClear();
    EXPECT_FALSE(data.bHasStations());
}

TEST(GyroToolData, surveyLogStationsByDepth) {
    TGyroToolData data;
    data.iAddNSStation(nsStation(100, 50.0, rad(10)));
    data.iAddNSStation(nsStation(200)); // no depth: never listed
    data.vAddContinuousStation(contStation(101, 1, 50.0, rad(80), rad(30)));
    data.vAddContinuousStation(contStation(102, 1, 60.0, rad(80), rad(30)));
    data.vAddContinuousStation(contStation(103, 1, 60.0, rad(81), rad(30)));
    data.vAddContinuousStation(contStation(104, 1)); // no depth: listed at 0

    // The result is keyed by depth, so stations sharing a depth compete for one entry. At 50 the
    // north-seeking station 100 beats continuous 101, and at 60 station 103 replaces 102. Depths
    // 0, 50 and 60 give three entries.
    const TDepthStationMap map = data.GetSurveyLogStations({100, 200}, {1});
    ASSERT_EQ(map.size(), 3u);
    EXPECT_EQ(map.at(0.0).iGetSourceIndex(), 104);
    EXPECT_EQ(map.at(50.0).GetSourceType(), slsNSStation); // north-seeking wins
    EXPECT_EQ(map.at(50.0).iGetSourceIndex(), 100);
    EXPECT_EQ(map.at(60.0).iGetSourceIndex(), 103); // the later continuous one wins

    EXPECT_THROW(data.GetSurveyLogStations({999}, {}), plat::EResNotFound);
    EXPECT_THROW(data.GetSurveyLogStations({}, {2}), plat::EResNotFound);
    // 0x10001 is 65537, which would read as section 1 if cut to 16 bits.
    EXPECT_THROW(data.GetSurveyLogStations({}, {0x10001}), plat::EResNotFound); // no wrap onto section 1
}

TEST(GyroToolData, jsonKeysAndTheOlderStationKey) {
    const TGyroToolData empty;
    // The empty object pins both the five key names and their order, each holding an empty array.
    EXPECT_EQ(jsonText(empty),
              R"({"NS Stations":[],"ContinuousStations":[],"ContinuousReferences":[],"SystemInfo":[],)"
              R"("SurveyParams":[]})");

    TGyroToolData source;
    source.iAddNSStation(nsStation(10, 1.0));
    source.vAddContinuousStation(contStation(20, 1, 2.0));
    source.vAddContinuousStation(contStation(21, 2, 3.0));
    auto obj = plat::parseJsonObject(jsonText(source));
    ASSERT_TRUE(obj);

    // Continuous stations are regrouped by their section index.
    TGyroToolData copy;
    // Stations from sections 1 and 2 come back in their own sections, and the copy writes the same
    // text as the source.
    copy.vReadJSON(*obj);
    EXPECT_TRUE(copy.bHasContinuousSection(1));
    EXPECT_TRUE(copy.bHasContinuousSection(2));
    EXPECT_EQ(jsonText(copy), jsonText(source));

    // "Raw Stations" stands for "NS Stations" in older files.
    obj->addPair("Raw Stations", obj->removePair("NS Stations"));
    TGyroToolData older;
    older.vReadJSON(*obj);
    EXPECT_EQ(older.iGetNSStationCount(), 1u);

    // Without either key nothing of this part is read.
    obj->removePair("Raw Stations");
    TGyroToolData none;
    none.vReadJSON(*obj);
    EXPECT_FALSE(none.bHasStations());
}

TEST(GyroToolData, exportsInTimeOrderWithAPointInEveryNumberFormat) {
    // A comma is the user's decimal separator while this test runs, yet the expected export lines
    // below use a point.
    plat::ScopedDecimalSeparator comma(',');
    TGyroToolData data;
    TNSStation early = nsStation(15000, 10.0, rad(12.345), rad(30));
    early.vSetResultFit(0.001);
    // This station's azimuth is 12.345 degrees, shown as 012.35. Its result fit of 0.001 gives the
    // quality text 3.000.
    data.iAddNSStation(early);
    data.iAddNSStation(nsStation(1700000000, 20.0));
    data.vAddContinuousStation(contStation(15000, 1, 5.0, rad(45), rad(30)));
    data.vAddContReferenceStation(TContReferenceStation(1, stationtest::processedModel({})));

    std::vector<std::string> processed{"header"};
    // The export appends to the vector and keeps the existing "header". It yields two
    // north-seeking lines and one continuous line, and no line for the reference station.
    data.vExportProcessed(processed);
    ASSERT_EQ(processed.size(), 4u);
    EXPECT_EQ(processed[0], "header");
    // The north-seeking line comes before the continuous one of the same second.
    EXPECT_EQ(processed[1], ",012.35,030.00,000.00,000.00,3.000,North-Seeking");
    EXPECT_EQ(processed[2].substr(0, 15), ",045.00,030.00,");
    EXPECT_EQ(processed[2].substr(processed[2].size() - 11), ",Continuous");
    EXPECT_EQ(processed[3], TGyroToolData::sGetProcessedLine(data.GetNSStation(1700000000)));
    EXPECT_EQ(processed[3].substr(0, 11),
              data.GetNSStation(1700000000).sGetTimeText("%Y-%m-%d").substr(0, 11));

    std::vector<std::string> packets;
    // There are four packets in time order, north-seeking before continuous at the same second
    // 15000, then the station at 1700000000, then the reference packet.
    data.vExportPackets(packets);
    ASSERT_EQ(packets.size(), 4u);
    EXPECT_EQ(packets[0], data.GetNSStation(15000).sGetRawPacketString());
    EXPECT_EQ(packets[1], data.GetContinuousStation(15000).sGetPacketHex());
    EXPECT_EQ(packets[2], data.GetNSStation(1700000000).sGetRawPacketString());
    EXPECT_EQ(packets[3], data.GetContReferences().begin()->second.sGetPacketHex());
}
