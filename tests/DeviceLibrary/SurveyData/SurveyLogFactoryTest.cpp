// Survey-log factory: the depth grid of the continuous stations, the range
// without a grid, the stations that always show, edits, positions and the
// cases where the log is left as it was.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "DeviceLibrary/SurveyData/SurveyLog.h"
#include "DeviceLibrary/SurveyData/SurveyLogFactory.h"
#include "DeviceLibrary/SurveyData/WellPathSettings.h"
#include "Platform/Exceptions.h"
#include "SurveyTestData.h"

using namespace surveytest;

namespace {

// Passed in a Filter to leave the interval, start or end depth unset.
constexpr double NOT_SET = TSurveyLogFilterSettings::NOT_SET;

// One log entry reduced to its depth in metres and its source index, for comparing against the
// expected lists.
struct Row {
    double key;     ///< metres of the log's depth key
    int32_t source; ///< source index of the station carried there
};

// The fields follow the order in which vBuild copies them into settings.Filter.
struct Filter {
    double interval, start, end;
    bool forceShowNS, useRealDepths, alwaysShowLastNS;
};

class SurveyLogFactoryTest : public ::testing::Test {
protected:
    // Copies all six filter values into settings on every call, so nothing from an earlier build's
    // filter carries over. A new factory is made over the same log and data each time, and the
    // edits are set before vBuild so they apply to this build. The default empty map means a call
    // without edits applies none.
    void vBuild(const Filter& f, const TStationEditMap& edits = {}) {
        settings.Filter.Interval = f.interval;
        settings.Filter.StartDepth = f.start;
        settings.Filter.EndDepth = f.end;
        settings.Filter.ForceShowNS = f.forceShowNS;
        settings.Filter.UseRealDepths = f.useRealDepths;
        settings.Filter.AlwaysShowLastNS = f.alwaysShowLastNS;
        TSurveyLogFactory factory(log, data);
        factory.vSetStationEdits(edits);
        factory.vBuild(settings);
    }

    /// Selects every station of the source.
    void vSelectAll() {
        // Selects each key the source holds. Map keys are signed for north-seeking and manual
        // stations, while the select calls take uint32_t.
        for (const auto& [index, stations] : data.sectionStations)
            log.vSelectSection(index);
        for (const auto& [time, station] : data.nsStations)
            log.vSelectNS(static_cast<uint32_t>(time));
        for (const auto& [number, station] : data.manualStations)
            log.vSelectManual(static_cast<uint32_t>(number));
    }

    // Log keys are thousandths of a metre, so a key of 9700 becomes 9.7.
    std::vector<Row> rows() const {
        std::vector<Row> result;
        for (const auto& [key, station] : log.GetStations())
            result.push_back({key / 1000.0, station.iGetSourceIndex()});
        return result;
    }

    // std::to_string prints six decimals, so {9.7, 1002} becomes "9.700000m<-1002 ". Comparing
    // whole strings makes a failure show both lists.
    static std::string text(const std::vector<Row>& rows) {
        std::string s;
        for (const Row& r : rows)
            s += std::to_string(r.key) + "m<-" + std::to_string(r.source) + " ";
        return s;
    }

    FakeStationSource data;
    TSurveyLog log;
    TWellPathSettings settings;
};

} // namespace

TEST_F(SurveyLogFactoryTest, depthGridCases) {
    // clang-format off
    const struct {
        const char* name;
        std::vector<double> continuous; // section 1: sources 1001, 1002, ...
        Filter filter;
        std::vector<Row> expected;
    } cases[] = {
        {"grid depths carry the nearest stations",                     {0.0, 9.7, 20.2, 29.9, 41},  {10, NOT_SET, NOT_SET, false, false, false},  {{0, 1001}, {10, 1002}, {20, 1003}, {30, 1004}, {40, 1005}}},
        {"real depths",                                                {0.0, 9.7, 20.2, 29.9, 41},  {10, NOT_SET, NOT_SET, false, true, false},   {{0, 1001}, {9.7, 1002}, {20.2, 1003}, {29.9, 1004}, {41, 1005}}},
        {"a negative interval steps by its size",                      {0.0, 9.7, 20.2, 29.9, 41},  {-10, NOT_SET, NOT_SET, false, false, false}, {{0, 1001}, {10, 1002}, {20, 1003}, {30, 1004}, {40, 1005}}},
        {"an interval of 0 steps by 0.1",                              {0.0, 0.05, 0.1, 0.2, 0.35}, {0, NOT_SET, NOT_SET, false, false, false},   {{0, 1001}, {0.1, 1003}, {0.2, 1004}, {0.3, 1005}}},
        {"no station within 5 m of a 20 m grid depth leaves it empty", {0.0, 26, 41},               {20, NOT_SET, NOT_SET, false, false, false},  {{0, 1001}, {40, 1003}}},
        {"halfway between two stations the deeper one wins",           {0.0, 5, 15},                {10, 0.0001, NOT_SET, false, false, false},   {{0, 1001}, {10, 1003}}},
        {"the grid starts and ends at the given depths",               {0.0, 9.7, 20.2, 29.9, 41},  {10, 15, 30, false, true, false},             {{20.2, 1003}}},
        {"all continuous: no last station to add",                     {0.0, 9.7, 20.2},            {10, NOT_SET, NOT_SET, false, true, true},    {{0, 1001}, {9.7, 1002}, {20.2, 1003}}},
        {"a range far wider than the survey",                          {0.0, 9.7, 20.2, 29.9, 41},  {10, -1e12, 1e12, false, true, false},        {{0, 1001}, {9.7, 1002}, {20.2, 1003}, {29.9, 1004}, {41, 1005}}},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both the source and the log are cleared, so each case starts with no stations and no
        // selection; log.vClear also empties the selection.
        data.vClear();
        log.vClear();
        data.vAddSection(1, c.continuous);
        // Selection uses the keys just added, so it has to follow vAddSection.
        vSelectAll();
        vBuild(c.filter);
        const std::vector<Row> got = rows();
        EXPECT_EQ(text(got), text(c.expected));
    }
}

// UseRealDepths is on, so the rows carry the stations' own depths. The 5 s limit checks that the
// build does not step through the whole grid between -1e12 and 1e12.
TEST_F(SurveyLogFactoryTest, theGridOfAHugeRangeIsBoundedByTheStations) {
    // With 1e12 m of range at a 0.1 m step the grid alone would be 2e13
    // depths long; the build must be done at once.
    data.vAddSection(1, {0.0, 9.7, 20.2});
    vSelectAll();
    const auto begin = std::chrono::steady_clock::now();
    vBuild({0.1, -1e12, 1e12, false, true, false});
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(5));
    EXPECT_EQ(text(rows()), text({{0, 1001}, {9.7, 1002}, {20.2, 1003}}));
}

// With no interval the range 100 to 200 takes north-seeking and manual stations alike. The
// expected rows keep the stations 0.05 m outside each end (99.95 and 200.05) and drop those 0.15 m
// and 0.2 m outside (99.8 and 200.2).
TEST_F(SurveyLogFactoryTest, rangeWithoutAGridTakesEveryKindOfStation) {
    data.vAddNS(1, 99.8);
    data.vAddNS(2, 99.95);
    data.vAddManual(3, 150);
    data.vAddNS(4, 200.05);
    data.vAddNS(5, 200.2);
    vSelectAll();
    vBuild({NOT_SET, 100, 200, false, true, false});
    EXPECT_EQ(text(rows()), text({{99.95, 2}, {150, 3}, {200.05, 4}}));
}

// The first build, without ForceShowNS, shows only the grid stations. The second also shows NS 7
// at 14 m, manual 9 at 25 m and the imported station at 27 m, which appears with its number 1 as
// source index. NS 8 at 35 m stays out because it lies past the end depth of 30.
TEST_F(SurveyLogFactoryTest, forcedStationsShowBetweenGridDepths) {
    data.vAddSection(1, {0.0, 10, 20, 30});
    data.vAddNS(7, 14);
    data.vAddNS(8, 35); // beyond the end depth
    data.vAddManual(9, 25);
    TManualStation imported;
    imported.vSetNumber(1);
    imported.vSetDepth(27);
    log.vAddImported(imported);
    vSelectAll();

    vBuild({10, NOT_SET, 30, false, true, false});
    EXPECT_EQ(text(rows()), text({{0, 1001}, {10, 1002}, {20, 1003}, {30, 1004}}));

    vBuild({10, NOT_SET, 30, true, true, false});
    EXPECT_EQ(text(rows()), text({{0, 1001}, {10, 1002}, {14, 7}, {20, 1003}, {25, 9}, {27, 1}, {30, 1004}}));
}

// AlwaysShowLastNS appends NS 50 at 1234.4 m after the grid, which starts at 1202. A continuous
// station 0.4 m above it is dropped, while one 2.4 m above is kept.
TEST_F(SurveyLogFactoryTest, theDeepestNorthSeekingStationEndsTheLog) {
    const struct {
        const char* name;
        double deepestContinuous;
        std::vector<Row> expected;
    } cases[] = {
        {"a grid station less than 1 m above is dropped",
         1234.0,
         {{1204, 1001}, {1214, 1002}, {1224, 1003}, {1234.4, 50}}},
        {"a grid station 2.4 m above stays",
         1232.0,
         {{1204, 1001}, {1214, 1002}, {1224, 1003}, {1232, 1004}, {1234.4, 50}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        data.vClear();
        log.vClear();
        data.vAddSection(1, {1204, 1214, 1224, c.deepestContinuous});
        data.vAddNS(50, 1234.4);
        data.vAddNS(40, 1000); // shallower north-seeking stations are not the last one
        vSelectAll();
        vBuild({10, 1202, NOT_SET, false, true, true});
        EXPECT_EQ(text(rows()), text(c.expected));
    }
}

// Each edit carries the key and a new azimuth or inclination, with NOT_EDITED leaving that angle
// alone. Station 100 sits at log key 10000 (10 m): its azimuth becomes 50 degrees and its gyro
// toolface reads 0, while its inclination and gravity toolface keep the source's values.
TEST_F(SurveyLogFactoryTest, editsChangeOnlyTheEditedAngles) {
    data.vAddNS(100, 10, rad(30), rad(40));
    data.vAddNS(200, 20, rad(30), rad(40));
    data.nsStations[100].vSetGyroTF(rad(5));
    data.nsStations[100].vSetGravTF(rad(6));
    vSelectAll();
    TStationEditMap edits;
    edits[100] = {100, rad(50), TSurveyLogStationEdit::NOT_EDITED};
    edits[200] = {200, TSurveyLogStationEdit::NOT_EDITED, rad(60)};
    vBuild({NOT_SET, NOT_SET, NOT_SET, false, true, false}, edits);

    const auto stations = log.GetStations();
    const TSurveyLogStation& azimuthEdited = stations.at(10000);
    EXPECT_NEAR(azimuthEdited.dGetAzimuth(), rad(50), 1e-12);
    EXPECT_EQ(azimuthEdited.dGetGyroTF(), 0.0);
    EXPECT_NEAR(azimuthEdited.dGetInclination(), rad(40), 1e-12);
    EXPECT_NEAR(azimuthEdited.dGetGravTF(), rad(6), 1e-12);
    const TSurveyLogStation& inclinationEdited = stations.at(20000);
    EXPECT_NEAR(inclinationEdited.dGetAzimuth(), rad(30), 1e-12);
    EXPECT_NEAR(inclinationEdited.dGetInclination(), rad(60), 1e-12);
    // The survey data's own station is not changed.
    EXPECT_NEAR(data.nsStations[100].dGetAzimuth(), rad(30), 1e-12);
}

// The tie-in sits at 20 m depth with TVD 15. The station at 100 m has a course length of 100 - 20
// = 80, and since its inclination is 0 its TVD is 15 + 80 = 95 and north stays 1. The station at
// 250 m runs on from it: course 150, TVD 95 + 150 = 245.
TEST_F(SurveyLogFactoryTest, positionsRunFromTheTieIn) {
    data.vAddNS(1, 100);
    data.vAddNS(2, 250);
    vSelectAll();
    settings.TieIn.vSetDepth(20);
    settings.TieIn.vSetCoordinates(1, 2, 15);
    vBuild({NOT_SET, NOT_SET, NOT_SET, false, true, false});
    const auto stations = log.GetStations();
    EXPECT_DOUBLE_EQ(stations.at(100000).dGetCourseLength(), 80);
    EXPECT_DOUBLE_EQ(stations.at(100000).dGetTVD(), 95);
    EXPECT_DOUBLE_EQ(stations.at(100000).dGetNorth(), 1);
    EXPECT_DOUBLE_EQ(stations.at(250000).dGetCourseLength(), 150);
    EXPECT_DOUBLE_EQ(stations.at(250000).dGetTVD(), 245);
}

// A build whose selection yields no stations leaves the earlier result in place.
TEST_F(SurveyLogFactoryTest, theLogStaysAsItWasWithoutStationsOrOnAMissingKey) {
    data.vAddNS(1, 100);
    vSelectAll();
    vBuild({NOT_SET, NOT_SET, NOT_SET, false, true, false});
    ASSERT_EQ(log.iGetCount(), 1);

    // Deselected: the earlier stations stay.
    log.vDeselect({1}, {}, {});
    vBuild({NOT_SET, NOT_SET, NOT_SET, false, true, false});
    EXPECT_EQ(log.iGetCount(), 1);

    // A key that names no station: the error leaves before the log is touched.
    log.vSelectNS(1);
    // NS 2 is not in the source, so GetSurveyLogStations throws EResNotFound. The count stays 1
    // because the throw comes before the log is changed.
    log.vSelectNS(2);
    EXPECT_THROW(vBuild({NOT_SET, NOT_SET, NOT_SET, false, true, false}), plat::EResNotFound);
    EXPECT_EQ(log.iGetCount(), 1);
}
