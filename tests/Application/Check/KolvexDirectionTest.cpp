// Check direction: defaults, the shot count's limits, the station set, its
// JSON object (golden text, round trip, older and odd objects, a bad
// "Include" that leaves the direction as it was), and the samples its
// statistics take from the stations.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "Application/Check/KolvexDirection.h"
#include "DeviceLibrary/SurveyData/NSStation.h"
#include "Platform/Exceptions.h"
#include "Platform/Json.h"

namespace {

// Stations store angles in radians; the helpers below take degrees and convert with DEG.
constexpr double DEG = TResult::DEG_TO_RAD;

// Writes into a fresh object so the text holds only what vWriteJSON produces. Whole strings are
// compared, so key order and number text are pinned.
std::string jsonText(const TKolvexDirection& d) {
    plat::JsonObject obj;
    d.vWriteJSON(obj);
    return obj.toString();
}

/// A direction read from a JSON text into one that already holds stations.
TKolvexDirection readFrom(const std::string& text) {
    // Starts from a named direction with stations 1 and 2, so each case shows which fields a read
    // replaces and which it leaves alone.
    TKolvexDirection d("Before");
    d.vIncludeStation(1);
    d.vIncludeStation(2);
    const plat::JsonPtr json = plat::parseJson(text);
    // EXPECT rather than ASSERT, because gtest's fatal assertions can be used only in functions
    // returning void.
    EXPECT_NE(json, nullptr) << text;
    d.vReadJSON(json.get());
    return d;
}

// Sets the timestamp and the four angles, converted from degrees; nothing else on the station is
// set.
TNSStation station(int32_t timestamp, double azimuthDeg, double inclinationDeg, double gyroTFDeg,
                   double gravTFDeg) {
    TNSStation s;
    s.vSetTimestamp(timestamp);
    s.vSetAzimuth(azimuthDeg * DEG);
    s.vSetInclination(inclinationDeg * DEG);
    s.vSetGyroTF(gyroTFDeg * DEG);
    s.vSetGravTF(gravTFDeg * DEG);
    return s;
}

// Rounds each sample to a millionth of a degree so the radian round trip compares exactly against
// whole-degree vectors.
std::vector<double> degrees(const TResult& r) {
    std::vector<double> out;
    for (const double v : r.GetSamples())
        out.push_back(std::round(v / DEG * 1e6) / 1e6);
    return out;
}

} // namespace

TEST(KolvexDirection, defaultsAndCountLimits) {
    const TKolvexDirection d;
    EXPECT_EQ(d.dGetAzimuth(), 0);
    EXPECT_EQ(d.dGetInclination(), 1);
    EXPECT_EQ(d.dGetToolFace(), 2);
    EXPECT_EQ(d.iGetCount(), 10);
    EXPECT_EQ(d.sGetName(), "");
    EXPECT_TRUE(d.GetIncludedStations().empty());
    EXPECT_EQ(TKolvexDirection("West").sGetName(), "West");

    // vSetCount holds the count to 0..100: 150 and 101 keep 100, and -3 keeps 0. sGetCount is the
    // decimal text of the count that was kept.
    const std::pair<int, int> counts[] = {{150, 100}, {101, 100}, {100, 100}, {55, 55}, {0, 0}, {-3, 0}};
    for (const auto& [given, kept] : counts) {
        TKolvexDirection c;
        c.vSetCount(given);
        EXPECT_EQ(c.iGetCount(), kept) << given;
        EXPECT_EQ(c.sGetCount(), std::to_string(kept)) << given;
    }
}

// Included stations form a set of timestamps: including 500 twice keeps it once, and excluding
// 999, which is absent, changes nothing. The direction is complete when it holds at least the
// count (2 of 3 is not, 3 of 3 is). A count of 0 makes even an empty set complete.
TEST(KolvexDirection, stationSetAndCompleteness) {
    TKolvexDirection d;
    d.vSetCount(3);
    d.vIncludeStation(500);
    d.vIncludeStation(500);
    d.vIncludeStation(400);
    EXPECT_EQ(d.GetIncludedStations(), (std::set<int32_t>{400, 500}));
    EXPECT_FALSE(d.bIsComplete());
    d.vExcludeStation(999);
    EXPECT_EQ(d.GetIncludedStations().size(), 2u);
    d.vIncludeStation(600);
    EXPECT_TRUE(d.bIsComplete());
    EXPECT_TRUE(d.bIsIncluded(600));
    d.vExcludeStation(600);
    EXPECT_FALSE(d.bIsIncluded(600));
    EXPECT_FALSE(d.bIsComplete());
    d.vClearStations();
    EXPECT_TRUE(d.GetIncludedStations().empty());
    d.vSetCount(0);
    EXPECT_TRUE(d.bIsComplete());
}

// Angles and count are written as texts without trailing zeros, and Include as an ascending array
// of numbers. Quotes in the name are escaped.
TEST(KolvexDirection, jsonGoldenTextAndRoundTrip) {
    TKolvexDirection north("North");
    north.vSetAngles(0, 45, 45);
    EXPECT_EQ(jsonText(north),
              R"({"Name":"North","Az":"0","Inclination":"45","TF":"45","Count":"10","Include":[]})");

    TKolvexDirection odd("Odd \"one\"");
    odd.vSetAngles(359.75, 0.1, -12.5);
    odd.vSetCount(3);
    odd.vIncludeStation(1658387730);
    odd.vIncludeStation(-5);
    odd.vIncludeStation(20001);
    const std::string text = jsonText(odd);
    EXPECT_EQ(text, R"({"Name":"Odd \"one\"","Az":"359.75","Inclination":"0.1","TF":"-12.5","Count":"3",)"
                    R"("Include":[-5,20001,1658387730]})");
    // readFrom starts from stations {1, 2}, yet the result equals odd's set, so reading an Include
    // replaces the stations rather than adding to them.
    const TKolvexDirection back = readFrom(text);
    EXPECT_EQ(jsonText(back), text);
    EXPECT_EQ(back.sGetName(), "Odd \"one\"");
    EXPECT_EQ(back.dGetAzimuth(), 359.75);
    EXPECT_EQ(back.GetIncludedStations(), odd.GetIncludedStations());
}

// A missing angle or count reads as 0, not as the default of the constructor (inclination 1, count
// 10). A missing or non-array Include keeps the stations. "10" and 10 both read as station 10, and
// the duplicate collapses.
TEST(KolvexDirection, jsonReadingOfOlderAndOddObjects) {
    struct Case {
        const char* name;
        const char* json;
        double azimuth;
        double inclination;
        int count;
        std::set<int32_t> stations; // the direction held {1, 2} before
    };
    const std::vector<Case> cases = {
        {"older name Dip", R"({"Az":"10","Dip":"30","Count":"5"})", 10, 30, 5, {1, 2}},
        {"Inclination wins over Dip", R"({"Dip":"30","Inclination":"60"})", 0, 60, 0, {1, 2}},
        // Files of this program always hold texts; a bare number reads as its value.
        {"bare numbers", R"({"Az":45,"Inclination":7,"Count":12})", 45, 7, 12, {1, 2}},
        {"decimal comma of an older file", R"({"Az":"12,5"})", 12.5, 0, 0, {1, 2}},
        // Only vSetCount holds the count to 0..100; a stored count is kept.
        {"count above 100 is taken as stored", R"({"Count":"150"})", 0, 0, 150, {1, 2}},
        {"negative count is taken as stored", R"({"Count":"-3"})", 0, 0, -3, {1, 2}},
        {"Include not an array keeps the stations", R"({"Include":"7"})", 0, 0, 0, {1, 2}},
        {"empty Include empties them", R"({"Include":[]})", 0, 0, 0, {}},
        {"Include of numbers and number texts", R"({"Include":[30,"10",20,10]})", 0, 0, 0, {10, 20, 30}},
        {"empty object", R"({})", 0, 0, 0, {1, 2}},
    };
    for (const Case& c : cases) {
        const TKolvexDirection d = readFrom(c.json);
        EXPECT_EQ(d.dGetAzimuth(), c.azimuth) << c.name;
        EXPECT_EQ(d.dGetInclination(), c.inclination) << c.name;
        EXPECT_EQ(d.iGetCount(), c.count) << c.name;
        EXPECT_EQ(d.GetIncludedStations(), c.stations) << c.name;
    }
    EXPECT_EQ(readFrom(R"({"Name":"B"})").sGetName(), "B");
}

// The texts hold a letter, a fraction, one past the int32 maximum, and null. Name and Az come
// before the bad Include in every text, yet the name, azimuth and stations all keep their old
// values after the exception.
TEST(KolvexDirection, includeThatIsNoIntegerRaisesAndChangesNothing) {
    const char* const bad[] = {
        R"({"Name":"X","Az":"10","Include":[5,"x",6]})",
        R"({"Name":"X","Az":"10","Include":[5,1.5]})",
        R"({"Name":"X","Az":"10","Include":[2147483648]})",
        R"({"Name":"X","Az":"10","Include":[null]})",
    };
    for (const char* text : bad) {
        TKolvexDirection d("Before");
        d.vSetAzimuth(33);
        d.vIncludeStation(1);
        const plat::JsonPtr json = plat::parseJson(text);
        ASSERT_NE(json, nullptr) << text;
        EXPECT_THROW(d.vReadJSON(json.get()), plat::EConvertError) << text;
        EXPECT_EQ(d.sGetName(), "Before") << text;
        EXPECT_EQ(d.dGetAzimuth(), 33) << text;
        EXPECT_EQ(d.GetIncludedStations(), std::set<int32_t>{1}) << text;
    }
}

// The plain station's azimuth is 44, its gravity tool face 46 and its gyro tool face 100. On the
// manual station, the manual azimuth 46 and inclination 47 take the place of the measured 10 and
// 40.
TEST(KolvexDirection, resultsTakeTheirSamplesFromTheStations) {
    TNSStation plain = station(100, 44, 45, 100, 46);
    plain.vSetOffsets(3 * DEG, 2 * DEG, 4 * DEG); // offsets take no part
    TNSStation manual = station(200, 10, 40, 110, 44);
    manual.vSetAzimManual(46 * DEG);
    manual.vSetIncManual(47 * DEG);
    const std::vector<TNSStation> stations = {plain, manual};

    struct Case {
        const char* name;
        double inclination;
        double limit;
        std::vector<double> azimuth;
        std::vector<double> toolFace;
    };
    const Case cases[] = {
        {"inclined: effective azimuth and gravity tool face", 45, 1, {44, 46}, {46, 44}},
        {"at the limit: gyro tool face, no tool face", 1, 1, {100, 110}, {}},
        {"vertical: gyro tool face, no tool face", 0, 1, {100, 110}, {}},
        {"just above the limit", 1.5, 1, {44, 46}, {46, 44}},
    };
    for (const Case& c : cases) {
        TKolvexDirection d("N");
        d.vSetAngles(45, c.inclination, 45);
        d.vSetCount(7);
        // The station inclinations stay 45 and 47 in every case; only the direction's expected
        // inclination changes. At or below the limit, the azimuth samples are the gyro tool faces
        // and there are no tool face samples. Above it, they are the azimuths and the gravity tool
        // faces.
        const TDirectionResults r = d.GetResults(stations, c.limit);
        EXPECT_EQ(degrees(r.Azimuth), c.azimuth) << c.name;
        EXPECT_EQ(degrees(r.Inclination), (std::vector<double>{45, 47})) << c.name;
        EXPECT_EQ(degrees(r.ToolFace), c.toolFace) << c.name;
        EXPECT_EQ(r.iGetWantedShots(), 7) << c.name;
        EXPECT_EQ(r.Azimuth.dGetExpected(), 45) << c.name;
        EXPECT_EQ(r.Inclination.dGetExpected(), c.inclination) << c.name;
    }
}

// With expected 355, the samples 1 and 359 count as 361 and 359: the mean is 360, the error 5 and
// the spread 2. A default direction given no stations has no data.
TEST(KolvexDirection, directionNearNorthJudgesAcrossNorth) {
    TKolvexDirection d("North");
    d.vSetAngles(355, 45, 45);
    const TDirectionResults r = d.GetResults({station(1, 1, 45, 0, 45), station(2, 359, 45, 0, 45)}, 1);
    EXPECT_EQ(r.Azimuth.sGetAverageError(), "5.00");
    EXPECT_EQ(r.Azimuth.sGetSpread(), "2.00");
    EXPECT_FALSE(TKolvexDirection().GetResults({}, 1).bHasData());
}
