// The grid of the current direction's stations against the fake grid: the
// rows with no current direction, the stations newest first keyed by time,
// the warning colours staying on their columns when the operator moves
// them, the inclination title following the zero convention, and a grid
// nobody can edit.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "Application/Check/DirectionGridPresenter.h"
#include "Application/Check/KolvexDirections.h"
#include "DeviceLibrary/DeviceSettings/DisplaySettingsEx.h"
#include "DeviceLibrary/DeviceSettings/SettingsManager.h"
#include "DeviceLibrary/Presenters/StationPrinter.h"
#include "DeviceLibrary/SurveyData/CollectedData.h"
#include "DeviceLibrary/SurveyData/NSStation.h"
#include "Platform/Testing/StringGridFake.h"
#include "support/TestSupport.h"

namespace {

using G = TDirectionGridPresenter;
constexpr double DEG = TResult::DEG_TO_RAD;
// The base timestamp; the fixture's stations fall 60 s apart after it.
constexpr int32_t T0 = 1658412187;

// Every station shares azimuth 10°, inclination 45° and temperature 30, so rows differ only in
// time, fit and abort code. The abort code goes into the upper 16 bits of the station flags.
TNSStation station(int32_t timestamp, double resultFit, uint32_t abortCode = 0) {
    TNSStation s;
    s.vSetNoPacket(true);
    s.vSetStationFlags(abortCode << 16);
    s.vSetTimestamp(timestamp);
    s.vSetAzimuth(10 * DEG);
    s.vSetInclination(45 * DEG);
    s.vSetTemperatureAndFit(30, resultFit);
    return s;
}

// The fixture holds three stations (failed, good fit, poor fit). North includes their times plus
// T0 + 999, which the data does not hold, and Empty includes none.
class DirectionGridPresenterTest : public ::testing::Test {
protected:
    // Angle decimals are forgotten on both setup and teardown so that decimals settled in one test
    // do not leak into another.
    void SetUp() override {
        TStationPrinter::vForgetAngleDecimals();
        data.iAddNSStation(station(T0, 0.5, TNSStation::ABORT_HIGH_CURRENT)); // failed
        data.iAddNSStation(station(T0 + 60, 0.001));                          // good fit
        data.iAddNSStation(station(T0 + 120, 0.5));                           // poor fit
        directions.vSetDirection("North", 0, 45, 45, 10);
        directions.vSetDirection("Empty", 90, 45, 45, 10);
        for (const int32_t t : {T0, T0 + 60, T0 + 120, T0 + 999}) // the last one is not held
            directions.vIncludeStation("North", t);
    }
    void TearDown() override { TStationPrinter::vForgetAngleDecimals(); }

    // The presenter is built on first use, so a test can set the selection, the throw flag or
    // settings first. Its callback asks selectNext on every refresh for the current direction.
    G& presenter() {
        if (!m_presenter)
            m_presenter = std::make_unique<G>(
                grid, settings, [this] { return selectNext(); }, directions);
        return *m_presenter;
    }
    // Plays the direction list; throwing models a list that cannot name its selection.
    std::string selectNext() {
        if (throwOnSelect)
            throw std::runtime_error("list gone");
        return selected;
    }

    kvtest::TempDir dir;
    TCollectedData data;
    // Members are built in declaration order, so the settings need dir declared above them and the
    // directions need both data and settings.
    TSettingsManager settings{dir.path()};
    TKolvexDirections directions{data, settings};
    plat::FakeStringGrid grid;
    std::string selected;
    bool throwOnSelect = false;

private:
    std::unique_ptr<G> m_presenter;
};

TEST_F(DirectionGridPresenterTest, withoutStationsOfACurrentDirectionTheGridHoldsOneEmptyRow) {
    struct Case {
        const char* name;
        std::string selected;
        bool throws;
    };
    const Case cases[] = {
        {"nothing selected", "", false},
        {"a name no direction has", "Gone", false},
        {"a direction without stations", "Empty", false},
        {"a list that cannot say", "North", true},
    };
    for (const Case& c : cases) {
        selected = "North";
        throwOnSelect = false;
        // Filling the grid with North first proves that stale rows get cleared, not merely never
        // written.
        presenter().vRefresh(true); // rows of another direction first
        ASSERT_EQ(grid.rowCount(), 4) << c.name;
        selected = c.selected;
        throwOnSelect = c.throws;
        presenter().vRefresh(true);
        // Two rows: the fixed title row and one blank data row.
        EXPECT_EQ(grid.rowCount(), 2) << c.name;
        for (int col = 0; col < G::colCount; ++col) {
            EXPECT_EQ(grid.cell(col, 1), "") << c.name << " column " << col;
            EXPECT_EQ(grid.cellColor(col, 1), plat::clNone) << c.name << " column " << col;
        }
        grid.selectRows(1, 1);
        // Selecting the blank row yields -1, because no station time backs it.
        EXPECT_EQ(presenter().iSelectedIndex(), -1) << c.name;
    }
}

TEST_F(DirectionGridPresenterTest, stationsNewestFirstEachRowKeyedByItsTime) {
    selected = "North";
    presenter().vRefresh(true);
    const std::vector<std::string> titles = {"Station",  "Timestamp",  "Azimuth",      "Inclin",
                                             "Grav TF",  "Gyro TF",    "Station Type", "Temperature",
                                             "Duration", "Result Fit", "Delta HER"};
    for (int col = 0; col < G::colCount; ++col)
        EXPECT_EQ(grid.cell(col, 0), titles[col]) << col;
    // Four rows: the title and three stations; T0 + 999 has no row.
    ASSERT_EQ(grid.rowCount(), 4); // the station that is gone has no row
    EXPECT_EQ(grid.fixedRows(), 1);
    EXPECT_EQ(grid.fixedCols(), 1);
    // Station numbers run newest first, so the newest station (3) is on row 1.
    EXPECT_EQ(grid.cell(G::colStation, 1), "3");
    EXPECT_EQ(grid.cell(G::colStation, 3), "1");
    // Azimuth shows two decimals and temperature one.
    EXPECT_EQ(grid.cell(G::colAzimuth, 1), "10.00");
    EXPECT_EQ(grid.cell(G::colTemperature, 1), "30.0");
    for (const auto& [row, time] : {std::pair{1, T0 + 120}, {2, T0 + 60}, {3, T0}}) {
        grid.selectRows(row, 1);
        // The selected index is the station's timestamp, not its row position.
        EXPECT_EQ(presenter().iSelectedIndex(), time) << "row " << row;
    }
    // Even a data cell refuses editing.
    EXPECT_FALSE(grid.beginEdit(grid.positionOfColumn(G::colAzimuth), 1));
}

TEST_F(DirectionGridPresenterTest, warningColoursStayOnTheirColumnsWhenTheOperatorMovesThem) {
    selected = "North";
    presenter().vRefresh(true);
    // Dragging changes where columns appear on screen, but colours and cells are still looked up
    // by their logical column below.
    grid.dragColumn(grid.positionOfColumn(G::colResultFit), 2);
    grid.dragColumn(grid.positionOfColumn(G::colDeltaHER), 3);
    ASSERT_EQ(grid.columnAtPosition(2), G::colResultFit);
    presenter().vRefresh(true);
    // Rows: poor fit, good fit, failed.
    EXPECT_EQ(grid.cellColor(G::colResultFit, 1), TStationPrinter::COLOR_BEYOND_THRESHOLD);
    EXPECT_EQ(grid.cellColor(G::colResultFit, 2), TStationPrinter::COLOR_NONE);
    EXPECT_EQ(grid.cellColor(G::colResultFit, 3), TStationPrinter::COLOR_FAILED);
    EXPECT_EQ(grid.cellColor(G::colDeltaHER, 3), TStationPrinter::COLOR_FAILED);
    EXPECT_EQ(grid.cell(G::colResultFit, 2), "3.000");
    // On the failed row only the fit and Delta HER columns carry a colour.
    for (int col = 0; col < G::colCount; ++col) {
        if (col != G::colResultFit && col != G::colDeltaHER) {
            EXPECT_EQ(grid.cellColor(col, 3), plat::clNone) << col;
        }
    }
}

TEST_F(DirectionGridPresenterTest, inclinationTitleFollowsTheZeroConventionAtTheNextRefresh) {
    // Building the presenter already writes the title row.
    presenter();
    EXPECT_EQ(grid.cell(G::colInclination, 0), "Inclin");
    settings.DisplaySettings->vSetDisplayOptions(2, false, false, true); // Mining: dip
    // A settings change shows only after a refresh, and vRefresh(false) is enough to rewrite the
    // title.
    presenter().vRefresh(false);
    EXPECT_EQ(grid.cell(G::colInclination, 0), "Dip");
    settings.DisplaySettings->vSetDisplayOptions(2, true, false, true);
    presenter().vRefresh(false);
    EXPECT_EQ(grid.cell(G::colInclination, 0), "Inclin");
}

} // namespace
