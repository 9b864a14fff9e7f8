// Survey logs with their selection, the survey-log filter and the tie-in
// station: adding by depth key, the selection's JSON and the readers' edge
// cases.
#include <gtest/gtest.h>

#include <string>

#include "DeviceLibrary/SurveyData/SurveyLog.h"
#include "DeviceLibrary/SurveyData/SurveyLogFilterSettings.h"
#include "DeviceLibrary/SurveyData/SurveyLogTieIn.h"
#include "Platform/Json.h"
#include "SurveyTestData.h"

using namespace surveytest;

namespace {

// Serialises the log into a fresh object; the expected strings in these tests show only the
// "SelectedStations" block.
std::string selectionText(const TSurveyLog& log) {
    plat::JsonObject obj;
    log.vWriteJSON(obj);
    return obj.toString();
}

} // namespace

// Each case adds two stations whose depths share a depth key and checks which source stays under
// it. A continuous station never replaces a north-seeking one, and bAddStation returns false when
// it does not add. Every other pair tried replaces the first station.
TEST(SurveyLog, addingByDepthKeyKeepsNorthSeekingOverContinuous) {
    const struct {
        const char* name;
        TSurveyLogSource first, second;
        bool added;
        TSurveyLogSource kept;
    } cases[] = {
        {"continuous onto north-seeking", slsNSStation, slsContinuous, false, slsNSStation},
        {"north-seeking onto continuous", slsContinuous, slsNSStation, true, slsNSStation},
        {"manual onto north-seeking", slsNSStation, slsManual, true, slsManual},
        {"continuous onto continuous", slsContinuous, slsContinuous, true, slsContinuous},
        {"continuous onto imported", slsImported, slsContinuous, true, slsContinuous},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TSurveyLog log;
        EXPECT_TRUE(log.bAddStation(logStation(c.first, 100.0, 1)));
        // 100.0004 m falls under the same thousandth as 100.0 m.
        EXPECT_EQ(log.bAddStation(logStation(c.second, 100.0004, 2)), c.added);
        EXPECT_EQ(log.iGetCount(), 1);
        EXPECT_EQ(log.GetLastStation().GetSourceType(), c.kept);
    }
}

// An empty log returns a last station with source slsNone and index -1. The last station is the
// deepest one, not the latest added: after adding 30 m and then 10 m, its index is 3. vClear
// empties the stations and the whole selection but keeps the colour.
TEST(SurveyLog, lastStationClearAndColour) {
    TSurveyLog log;
    EXPECT_TRUE(log.bIsEmpty());
    const TSurveyLogStation none = log.GetLastStation();
    EXPECT_EQ(none.GetSourceType(), slsNone);
    EXPECT_EQ(none.iGetSourceIndex(), -1);
    EXPECT_FALSE(log.GetChangeTracker().bIsChanged());

    log.bAddStation(logStation(slsContinuous, 30.0, 3));
    log.bAddStation(logStation(slsContinuous, 10.0, 1));
    EXPECT_EQ(log.GetLastStation().iGetSourceIndex(), 3);
    EXPECT_TRUE(log.GetChangeTracker().bIsChanged());

    log.vSelectNS(5);
    log.vSelectSection(6);
    log.vSelectManual(7);
    log.vAddImported(TManualStation());
    log.vSetColor(123);
    log.vClear();
    EXPECT_TRUE(log.bIsEmpty());
    EXPECT_EQ(
        selectionText(log),
        R"({"SelectedStations":{"SelectedNS":[],"SelectedCont":[],"SelectedManual":[],"Imported":[]}})");
    EXPECT_EQ(log.iGetColor(), 123u);
}

// North-seeking keys are written as strings in ascending order. Reading merges into what the log
// already holds: NS 50 stays alongside 100 and 1700000000, and the one imported station read in is
// numbered 3, after the two imported stations already held.
TEST(SurveyLog, selectionJsonMergesIntoWhatIsHeld) {
    TSurveyLog written;
    written.vSelectNS(1700000000);
    written.vSelectNS(100);
    written.vSelectSection(3);
    written.vSelectManual(2);
    TManualStation imported(1, nullptr);
    imported.vSetDepth(55.0);
    written.vAddImported(imported);
    const std::string text = selectionText(written);
    EXPECT_EQ(
        text, R"({"SelectedStations":{"SelectedNS":["100","1700000000"],"SelectedCont":["3"],)"
              R"("SelectedManual":["2"],"Imported":[)" +
                  [&] {
                      plat::JsonObject o;
                      imported.vWriteJSON(o);
                      return o.toString();
                  }() +
                  "]}}");

    TSurveyLog read;
    read.vSelectNS(50);
    read.vAddImported(TManualStation(1, nullptr));
    read.vAddImported(TManualStation(2, nullptr));
    read.vReadJSON(plat::parseJsonObject(text).get());
    const TSelectedStations selection = read.GetSelection();
    EXPECT_EQ(selection.GetSelectedNS(), (TStationKeySet{50, 100, 1700000000}));
    EXPECT_EQ(selection.GetSelectedCont(), (TStationKeySet{3}));
    EXPECT_EQ(selection.GetSelectedManual(), (TStationKeySet{2}));
    ASSERT_EQ(selection.GetImported().size(), 3u);
    EXPECT_EQ(selection.GetImported().at(3).dGetDepth(), 55.0); // numbered on from the two held

    // A block without "SelectedStations" changes nothing.
    read.vReadJSON(plat::parseJsonObject("{}").get());
    EXPECT_EQ(read.GetSelection().GetSelectedNS().size(), 3u);
}

// "-1" wraps to 4294967295, the same key as "4294967295", so the set holds just 12 and 4294967295.
// "abc", the empty string, "99999999999" and "1.5" are dropped.
TEST(SurveyLog, selectionKeysThatAreNoNumberAreDropped) {
    TSurveyLog log;
    log.vReadJSON(plat::parseJsonObject(R"({"SelectedStations":{"SelectedNS":["abc","12","","-1",)"
                                        R"("99999999999","4294967295"],"SelectedCont":["1.5"]}})")
                      .get());
    // Signed keys wrap as the older files wrote them; texts that are no
    // 32-bit number are dropped rather than turned into a key.
    EXPECT_EQ(log.GetSelection().GetSelectedNS(), (TStationKeySet{12, 4294967295u}));
    EXPECT_TRUE(log.GetSelection().GetSelectedCont().empty());
}

// Written defaults are interval 30, start and end -9999, and all three flags true. Reading a block
// that holds only "Interval":"12,5" parses the comma as a decimal point and sets every missing
// field to 0 or false, not to its default. An object without "WellPathFilter" leaves the values as
// they are, and vSetDefaults restores NOT_SET and the flags.
TEST(SurveyLogFilterSettings, defaultsAndReading) {
    TSurveyLogFilterSettings filter;
    plat::JsonObject obj;
    filter.vWriteJSON(obj);
    EXPECT_EQ(obj.toString(), R"({"WellPathFilter":{"Interval":"30","StartDepth":"-9999","EndDepth":"-9999",)"
                              R"("ForceShowNS":"true","UseRealDepths":"true","AlwaysShowLastNS":"true"}})");

    filter.vReadJSON(plat::parseJsonObject(R"({"WellPathFilter":{"Interval":"12,5"}})").get());
    EXPECT_EQ(filter.Interval, 12.5);
    EXPECT_EQ(filter.StartDepth, 0.0);
    EXPECT_EQ(filter.EndDepth, 0.0);
    EXPECT_FALSE(filter.ForceShowNS);
    EXPECT_FALSE(filter.UseRealDepths);
    EXPECT_FALSE(filter.AlwaysShowLastNS);

    filter.vReadJSON(plat::parseJsonObject(R"({"Other":{}})").get());
    EXPECT_EQ(filter.Interval, 12.5);
    filter.vSetDefaults();
    EXPECT_EQ(filter.StartDepth, TSurveyLogFilterSettings::NOT_SET);
    EXPECT_TRUE(filter.AlwaysShowLastNS);
}

// Only the comment, depth, north, east, TVD, azimuth and inclination are written. Reading sets the
// course length equal to the depth, and north 3 with east 4 gives a closure distance of 5.
TEST(SurveyLogTieIn, roundTripKeepsTheAnglesAndTheDepthAsCourseLength) {
    TSurveyLogTieIn tieIn;
    EXPECT_EQ(tieIn.sGetComment(), "Tie In Station");
    EXPECT_EQ(tieIn.dGetDepth(), 0.0);
    tieIn.vSetAzimuth(1.0);
    tieIn.vSetInclination(0.5);
    tieIn.vSetDepth(12.5);
    tieIn.vSetPosition(3.0, 4.0, 11.0, 0, 0);
    tieIn.vSetComment("surface");
    plat::JsonObject obj;
    tieIn.vWriteJSON(obj);
    EXPECT_EQ(obj.toString(), R"({"Comment":"surface","Depth":"12.5","North":"3","East":"4","TVD":"11",)"
                              R"("Azimuth":"1","Inclination":"0.5"})");

    TSurveyLogTieIn read;
    read.vReadJSON(&obj);
    EXPECT_EQ(read.sGetComment(), "surface");
    EXPECT_DOUBLE_EQ(read.dGetAzimuth(), 1.0);
    EXPECT_DOUBLE_EQ(read.dGetInclination(), 0.5);
    EXPECT_EQ(read.dGetDepth(), 12.5);
    EXPECT_EQ(read.dGetCourseLength(), 12.5);
    EXPECT_EQ(read.dGetNorth(), 3.0);
    EXPECT_EQ(read.dGetClosureDistance(), 5.0);
}
