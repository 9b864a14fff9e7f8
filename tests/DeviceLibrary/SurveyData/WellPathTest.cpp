// Well path: the three logs rebuilt on every recalculation, the run
// comparison, station edits, the "WellPath" block and the refusal of the
// older file layout.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "DeviceLibrary/SurveyData/WellPath.h"
#include "Platform/Exceptions.h"
#include "Platform/Json.h"
#include "SurveyTestData.h"

using namespace surveytest;

namespace {

// Exercises a well path built on a fake station source: the exact block it writes when fresh, the
// static run comparison, recalculation from selected stations, per-station azimuth and inclination
// edits, settings parsing, and reading that refuses or prunes input. blockText serialises a path
// into a new JSON object and returns its text, so tests compare or search whole blocks as strings.
// No state is shared between tests: each builds its own FakeStationSource and TWellPath, selects
// stations, and calls bRecalculate before reading the logs.
std::string blockText(const TWellPath& path) {
    plat::JsonObject obj;
    path.vWriteJSON(obj);
    return obj.toString();
}

// The exact text a fresh path writes, compared as a whole string, so any change to a default value
// or to key order must be made here as well.
const char* const FRESH_BLOCK =
    R"({"WellPath":{"ActiveInLog":{"SelectedStations":{"SelectedNS":[],"SelectedCont":[],"SelectedManual":[],)"
    R"("Imported":[]}},"ActiveOutLog":{"SelectedStations":{"SelectedNS":[],"SelectedCont":[],"SelectedManual":[],)"
    R"("Imported":[]}},"PlannedLog":{"SelectedStations":{"SelectedNS":[],"SelectedCont":[],"SelectedManual":[],)"
    R"("Imported":[]}},"Settings":{"VertSecPlane":"0","CalcMethod":"0","Color":"0","Name":"","HoleRadius":"0",)"
    R"("TieIn":{"Comment":"Tie In Station","Depth":"0","North":"0","East":"0","TVD":"0","Azimuth":"0",)"
    R"("Inclination":"0"},"WellPathFilter":{"Interval":"30","StartDepth":"-9999","EndDepth":"-9999",)"
    R"("ForceShowNS":"true","UseRealDepths":"true","AlwaysShowLastNS":"true"}},"Edits":[]}})";

} // namespace

TEST(WellPath, aFreshWellPathWritesItsDefaultsAndReadsBackEmpty) {
    FakeStationSource data;
    TWellPath path(data);
    EXPECT_EQ(blockText(path), FRESH_BLOCK);
    EXPECT_EQ(path.GetInLog().iGetColor(), 10863206u);
    EXPECT_EQ(path.GetOutLog().iGetColor(), 6458876u);
    EXPECT_EQ(path.GetPlannedLog().iGetColor(), 13344909u);

    // A path only counts as changed once a block has been read, even one holding nothing but
    // defaults.
    TWellPath read(data);
    EXPECT_FALSE(read.bIsChanged());
    EXPECT_TRUE(read.bReadJSON(*plat::parseJsonObject(FRESH_BLOCK)));
    EXPECT_TRUE(read.bIsChanged());
    EXPECT_TRUE(read.GetInLog().bIsEmpty());
    // No station is selected, so both runs are empty and the comparison gives RUNS_EMPTY.
    EXPECT_EQ(read.dGetRunComparison(), TWellPath::RUNS_EMPTY);
    EXPECT_EQ(blockText(read), FRESH_BLOCK);
    // An object with no "WellPath" key is not read.
    EXPECT_FALSE(read.bReadJSON(*plat::parseJsonObject("{}")));
}

// Each case puts one station in each run at the same east and TVD, with the out-run station moved
// north by outNorth. The misclosure is divided by the in-run depth: 0.5 / 1000 * 100 = 0.05 and 3
// / 100 * 100 = 3.0. A gap of 0.8 m in depth exceeds 0.5 m and gives RUNS_IN_DEEPER.
TEST(WellPath, runComparison) {
    const struct {
        const char* name;
        double inDepth, outDepth, outNorth;
        double expected;
    } cases[] = {
        {"in-run deeper by more than 0.5 m", 1000.0, 999.2, 0, TWellPath::RUNS_IN_DEEPER},
        {"misclosure in percent of depth", 1000.0, 999.6, 0.5, 0.05},
        {"both at the surface", 0.0, 0.0, 0, TWellPath::RUNS_AT_SURFACE},
        {"out-run deeper", 100.0, 200.0, 3, 3.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TSurveyLog in, out;
        TSurveyLogStation a = logStation(slsNSStation, c.inDepth, 1);
        TSurveyLogStation b = logStation(slsNSStation, c.outDepth, 2);
        a.vSetCoordinates(10, 20, 30);
        b.vSetCoordinates(10 + c.outNorth, 20, 30);
        in.bAddStation(a);
        out.bAddStation(b);
        double result = 0;
        TWellPath::vCompareRuns(in, out, result);
        EXPECT_NEAR(result, c.expected, 1e-12);
    }
    // A run with no station gives RUNS_EMPTY whatever the other run holds.
    TSurveyLog in, empty;
    in.bAddStation(logStation(slsNSStation, 5, 1));
    double result = 0;
    TWellPath::vCompareRuns(in, empty, result);
    EXPECT_EQ(result, TWellPath::RUNS_EMPTY);
}

TEST(WellPath, recalculationBuildsEveryLogAndComparesTheRuns) {
    FakeStationSource data;
    data.vAddNS(1, 100);
    data.vAddNS(2, 500);
    data.vAddNS(3, 499.8);
    TWellPath path(data);
    path.vSelectNSStation(1, true);
    path.vSelectNSStation(2, true);
    // False puts the station in the out-run, yet bIsStationSelected still reports it as selected.
    path.vSelectNSStation(3, false);
    EXPECT_TRUE(path.bIsStationSelected(3));
    EXPECT_FALSE(path.bIsStationSelected(4));
    // Stations 1 and 2 make the in-run log and station 3 the out-run log; 0.2 / 500 * 100 gives
    // the 0.04 below.
    EXPECT_TRUE(path.bRecalculate());
    EXPECT_EQ(path.GetInLog().iGetCount(), 2);
    EXPECT_EQ(path.GetOutLog().iGetCount(), 1);
    // Straight down, 0.2 m apart at 500 m.
    EXPECT_NEAR(path.dGetRunComparison(), 0.04, 1e-9);

    // Clearing empties logs, selections and edits but keeps the settings.
    TWellPathSettings settings = path.GetSettings();
    settings.Name = "kept";
    path.vSetSettings(settings);
    // The edit is set before clearing so that vClearLogs is seen to drop edits too.
    path.vSetStationEdit(1, 0.5, 0.25);
    path.vClearLogs();
    EXPECT_TRUE(path.GetInLog().bIsEmpty());
    EXPECT_FALSE(path.bIsStationSelected(1));
    EXPECT_FALSE(path.bHasStationEdit(1));
    EXPECT_EQ(path.GetSettings().Name, "kept");
}

TEST(WellPath, stationEdits) {
    FakeStationSource data;
    TWellPath path(data);
    path.vSetStationEdit(7, 0.1, 0.2);
    // A second edit on the same index replaces the first instead of adding one, so the list keeps
    // a single entry.
    path.vSetStationEdit(7, 0.3, TSurveyLogStationEdit::NOT_EDITED);
    ASSERT_EQ(path.GetStationEdits().size(), 1u);
    const TSurveyLogStationEdit edit = path.GetStationEdit(7);
    EXPECT_EQ(edit.Idx, 7);
    EXPECT_EQ(edit.Az, 0.3);
    EXPECT_EQ(edit.Inc, TSurveyLogStationEdit::NOT_EDITED);
    try {
        path.GetStationEdit(8);
        FAIL() << "no error for a missing edit";
    } catch (const plat::EResNotFound& e) {
        EXPECT_STREQ(e.what(), "Station Edit Not Found: 8");
    }

    const std::string text = blockText(path);
    // NOT_EDITED is written as "-9999".
    EXPECT_NE(text.find(R"("Edits":[{"Idx":"7","Az":"0.3","Inc":"-9999"}])"), std::string::npos);
    TWellPath read(data);
    read.bReadJSON(*plat::parseJsonObject(text));
    EXPECT_EQ(read.GetStationEdit(7).Az, 0.3);

    // An edit of -9999, -9999 exists and changes nothing.
    data.vAddNS(9, 10, 1.0, 0.5);
    read.vSelectNSStation(9, true);
    read.vSetStationEdit(9, TSurveyLogStationEdit::NOT_EDITED, TSurveyLogStationEdit::NOT_EDITED);
    read.bRecalculate();
    EXPECT_TRUE(read.bHasStationEdit(9));
    // Both values NOT_EDITED, so the source's azimuth of 1.0 passes through unchanged.
    EXPECT_DOUBLE_EQ(read.GetInLog().GetLastStation().dGetAzimuth(), 1.0);
}

TEST(WellPath, settingsReading) {
    FakeStationSource data;
    TWellPath path(data);
    TWellPathSettings settings;
    settings.Color = 255;
    // The comma in "0,5" is read as a decimal separator, giving 0.5.
    settings.vReadJSON(
        plat::parseJsonObject(R"({"CalcMethod":"7","Color":"0","Name":"Well A","VertSecPlane":"0,5"})")
            .get());
    EXPECT_EQ(settings.Color, 255u); // a colour of 0 is not taken
    EXPECT_EQ(settings.CalcMethod, 7);
    EXPECT_EQ(settings.Name, "Well A");
    EXPECT_EQ(settings.VertSecPlane, 0.5);
    EXPECT_EQ(settings.TieIn.sGetComment(), "Tie In Station"); // no "TieIn": kept

    // Method 7 computes like minimum curvature.
    data.vAddNS(1, 100, 0.3, 0.4);
    data.vAddNS(2, 200, 0.5, 0.6);
    std::map<int16_t, TSurveyLogStation> last;
    // The same two stations are recalculated under methods 0, 7 and 1 so that their last stations
    // can be compared.
    for (int16_t method : {0, 7, 1}) {
        settings.CalcMethod = method;
        TWellPath p(data);
        p.vSetSettings(settings);
        p.vSelectNSStation(1, true);
        p.vSelectNSStation(2, true);
        p.bRecalculate();
        last[method] = p.GetInLog().GetLastStation();
    }
    // Exact equality: method 7 must follow the same arithmetic as method 0, not merely come close.
    EXPECT_EQ(last[7].dGetTVD(), last[0].dGetTVD());
    EXPECT_EQ(last[7].dGetNorth(), last[0].dGetNorth());
    EXPECT_NE(last[1].dGetNorth(), last[0].dGetNorth()); // the methods do differ here
}

TEST(WellPath, anOldStyleBlockIsRefusedBeforeAnythingIsMerged) {
    FakeStationSource data;
    data.vAddNS(1, 100);
    TWellPath path(data);
    const auto obj = plat::parseJsonObject(
        R"({"WellPath":{"ActiveInLog":{"SelectedStations":{"SelectedNS":["1"]}},"Settings":{"Name":"old"}}})");
    try {
        path.bReadJSON(*obj);
        FAIL() << "an old-style block was read";
    } catch (const EOldStyleDataFile& e) {
        EXPECT_STREQ(e.what(), "Old style .qzd data file found");
        EXPECT_EQ(dynamic_cast<const plat::EAbort*>(&e), nullptr); // shown to the operator
    }
    // The exception comes before any selection or setting is taken, so the path keeps its state.
    EXPECT_FALSE(path.bIsStationSelected(1));
    EXPECT_EQ(path.GetSettings().Name, "");
}

TEST(WellPath, selectionKeysThatNameNoStationAreDroppedOnReading) {
    FakeStationSource data;
    data.vAddNS(1, 100);
    data.vAddSection(2, {10, 20});
    const auto obj = plat::parseJsonObject(
        R"({"WellPath":{"ActiveInLog":{"SelectedStations":{"SelectedNS":["1","5"],"SelectedCont":["2","3",)"
        R"("65538"],"SelectedManual":["4"]}},"PlannedLog":{"SelectedStations":{"SelectedNS":["6"]}}}})");
    TWellPath path(data);
    ASSERT_TRUE(path.bReadJSON(*obj));
    const TSelectedStations in = path.GetInLog().GetSelection();
    EXPECT_EQ(in.GetSelectedNS(), (TStationKeySet{1}));
    EXPECT_EQ(in.GetSelectedCont(), (TStationKeySet{2}));
    EXPECT_TRUE(in.GetSelectedManual().empty());
    EXPECT_TRUE(path.GetPlannedLog().GetSelection().GetSelectedNS().empty());
    // The well path was rebuilt from what is left.
    EXPECT_EQ(path.GetInLog().iGetCount(), 2); // 10 m on the 30 m grid, and 100 m
    // Recalculating from the pruned selection must not throw.
    EXPECT_NO_THROW(path.bRecalculate());
}
