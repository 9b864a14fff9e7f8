// Station grid against the in-memory grid: rows in the data's time order with
// their keys, every column's text under its title, headers that follow the
// display conventions, the well path's mark, colours and bars that stay with
// their columns, alignment, a grid nothing can be edited in, column states
// that survive a restart, and a fill that does not hold up the tool thread.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "DeviceLibrary/DeviceSettings/DisplaySettingsEx.h"
#include "DeviceLibrary/DeviceSettings/SettingsManager.h"
#include "DeviceLibrary/Presenters/NorthSeekingGridPresenter.h"
#include "DeviceLibrary/Presenters/StationPrinter.h"
#include "DeviceLibrary/SurveyData/CollectedData.h"
#include "DeviceLibrary/SurveyData/NSStation.h"
#include "Platform/IniFile.h"
#include "Platform/Testing/ControlFakes.h"
#include "DeviceLibrary/Presenters/SampleStation.h"
#include "Platform/Testing/StringGridFake.h"
#include "support/TestSupport.h"

namespace {

using P = TNorthSeekingGridPresenter;
using plat::FakeStringGrid;
using plat::HAlign;

// 2022-07-21 07:15:30 local time, recorded at UTC+2.
constexpr int32_t TIME_OFFSET = presentertest::SAMPLE_TIME_OFFSET;
// Every station key in these tests is T0 plus a few seconds, so keys, row order and the expected
// timestamp text are fixed for each test.
constexpr int32_t T0 = 1658387730 + TIME_OFFSET;

// The expected highlight colours come from the printer's own constants, so the tests check which
// category a cell falls into, not particular colour values.
constexpr plat::GridColor RED = TStationPrinter::COLOR_FAILED;
constexpr plat::GridColor ORANGE = TStationPrinter::COLOR_MOVEMENT_ABORT;
constexpr plat::GridColor YELLOW = TStationPrinter::COLOR_BEYOND_THRESHOLD;

/// The sample station at the time, with the abort code's flags.
TNSStation station(int32_t time, uint32_t abortCode = 0) {
    // Builds the shared sample station, then replaces its flags with the abort code shifted into
    // the upper 16 bits; the default code 0 passes an all-clear flag word.
    TNSStation s = presentertest::sampleStation(time);
    s.vSetStationFlags(abortCode << 16);
    return s;
}

// Settings live in a temporary folder so the settings file written on destruction stays local. The
// manager is held by pointer so a test can destroy and rebuild it to act out a restart. The grid
// starts at 1×1 and the presenter sizes it.
struct NSGridTest : ::testing::Test {
    kvtest::TempDir dir;
    std::unique_ptr<TSettingsManager> settings = std::make_unique<TSettingsManager>(dir.path());
    TCollectedData data;
    FakeStringGrid grid{1, 1};
    plat::FakeEnableable flagAction, alwaysAction;
    std::unique_ptr<P> presenter;

    // The printer's angle decimals are shared static state; forgetting them before and after each
    // test keeps one test's formatting from leaking into the next.
    void SetUp() override { TStationPrinter::vForgetAngleDecimals(); }
    void TearDown() override {
        // The presenter goes first, while the settings and grid it refers to still exist.
        presenter.reset();
        TStationPrinter::vForgetAngleDecimals();
    }

    // Tests add their stations before calling this, because the full refresh at the end is what
    // fills the grid they then read. One flag action and one always action are wired so their
    // enabled state can be checked.
    P& make() {
        presenter = std::make_unique<P>(grid, data, *settings);
        TGridPresenter::EnableTargets targets;
        targets.flagActions[0] = &flagAction;
        targets.alwaysActions[0] = &alwaysAction;
        presenter->setEnableTargets(targets);
        presenter->vRefresh(true);
        return *presenter;
    }
    // Asks the grid's alignment event for a display position and row. It starts from left and top,
    // so a handler that sets nothing reads as left.
    HAlign alignment(int position, int row) {
        HAlign h = HAlign::taLeftJustify;
        plat::VAlign v = plat::VAlign::vtaTop;
        grid.events().getAlignment(position, row, h, v);
        return h;
    }
};

// Used only in failure messages; any value other than left or centre prints as right.
const char* name(HAlign h) {
    return h == HAlign::taLeftJustify ? "left" : h == HAlign::taCenter ? "centre" : "right";
}

} // namespace

// With no stations the grid keeps one blank data row. That row maps to key -1, the flag action is
// disabled and the always action stays enabled.
TEST_F(NSGridTest, withoutStationsTheGridShowsTheHeaderAndOneEmptyRowAndDisablesItsControls) {
    make();
    ASSERT_EQ(grid.colCount(), P::COLUMN_COUNT);
    EXPECT_EQ(grid.rowCount(), 2);
    for (int col = 0; col < P::COLUMN_COUNT; ++col) {
        EXPECT_EQ(grid.cell(col, 1), "") << "column " << col;
        EXPECT_FALSE(grid.hasProgress(col, 1)) << "column " << col;
    }
    EXPECT_EQ(presenter->iRowToIndex(1), -1);
    EXPECT_FALSE(flagAction.enabled);
    EXPECT_TRUE(alwaysAction.enabled);
}

TEST_F(NSGridTest, rowsFollowTheStationMapInTimeOrderAndRecordTheirKeys) {
    // Added out of time order: numbered in the order of adding.
    data.iAddNSStation(station(T0 + 20));
    data.iAddNSStation(station(T0));
    data.iAddNSStation(station(T0 + 10));
    make();

    ASSERT_EQ(grid.rowCount(), 4);
    const struct {
        int row;
        int32_t key;
        const char* number;
    } rows[] = {{1, T0, "2"}, {2, T0 + 10, "3"}, {3, T0 + 20, "1"}};
    for (const auto& r : rows) {
        EXPECT_EQ(presenter->iRowToIndex(r.row), r.key) << "row " << r.row;
        EXPECT_EQ(grid.cell(P::ncStation, r.row), r.number) << "row " << r.row;
    }
    EXPECT_EQ(grid.fixedRows(), 1);
    EXPECT_EQ(grid.fixedCols(), 1);
    EXPECT_TRUE(flagAction.enabled);

    // Selecting row 2 alone must report that row's key, T0+10, not the row number.
    grid.selectRows(2, 1);
    EXPECT_EQ(presenter->iSelectedIndex(), T0 + 10);
}

TEST_F(NSGridTest, everyColumnShowsItsValueUnderItsTitle) {
    data.iAddNSStation(station(T0));
    make();
    const struct {
        int col;
        const char* title;
        const char* text;
    } columns[] = {
        {P::ncStation, "Station", "1"},
        {P::ncTimestamp, "Timestamp", "22-07-21 07:15:30"},
        {P::ncDirection, "Direction", "Out Run"},
        {P::ncDepth, "Depth (m)", "12.35"},
        {P::ncOffsetDepth, "Off Depth (m)", "11.85"},
        {P::ncInclination, "Inclination", "30.00"},
        {P::ncAzimuth, "Azimuth", "122.46"},
        {P::ncOffGravTF, "Off Grav TF", "8.00"},
        {P::ncOffGyroTF, "Off Gyro TF", "359.00"},
        {P::ncCourseLength, "Course Length (m)", "2.25"},
        {P::ncStationType, "Station Type", "8 Minute - FINISHED"},
        {P::ncTemperature, "Temperature (C)", "25.5"},
        {P::ncDuration, "Duration", "01:02:05"},
        {P::ncResultFit, "Result Fit", "3.000"},
        {P::ncPercentCompleted, "% Completed", "100"},
        {P::ncCalculatedHER, "Calculated HER", "11.3578"},
        {P::ncDeltaHER, "Delta HER", "3.68"},
        {P::ncCalculatedGt, "Calculated Gt", "1.0296"},
        {P::ncDeltaGt, "Delta Gt", "-0.03"},
        {P::ncAccelGx, "Accel Gx", "0.3000"},
        {P::ncAccelGy, "Accel Gy", "0.4000"},
        {P::ncAccelGz, "Accel Gz", "0.9000"},
        {P::ncGyroWx, "Gyro Wx", "10.0000"},
        {P::ncGyroWy, "Gyro Wy", "5.0000"},
        {P::ncGyroWz, "Gyro Wz", "2.0000"},
    };
    // Ties the table to COLUMN_COUNT, so a new column fails here until it is listed with its title
    // and text.
    ASSERT_EQ(std::size(columns), static_cast<size_t>(P::COLUMN_COUNT));
    for (const auto& c : columns) {
        EXPECT_EQ(grid.cell(c.col, 0), c.title) << "column " << c.col;
        EXPECT_EQ(grid.cell(c.col, 1), c.text) << "column " << c.col << " (" << c.title << ")";
    }
}

TEST_F(NSGridTest, headersAndLengthsFollowTheDisplayConventions) {
    data.iAddNSStation(station(T0));
    make();
    const struct {
        const char* name;
        bool oilGas, reverse, metric;
        const char *depth, *offDepth, *course, *temperature, *inclination, *depthCell, *temperatureCell;
    } cases[] = {
        {"metric, oil and gas", true, false, true, "Depth (m)", "Off Depth (m)", "Course Length (m)",
         "Temperature (C)", "Inclination", "12.35", "25.5"},
        {"imperial, mining dip", false, false, false, "Depth (ft)", "Off Depth (ft)", "Course Length (ft)",
         "Temperature (F)", "Dip", "40.50", "77.9"},
        {"metric, dip positive down", false, true, true, "Depth (m)", "Off Depth (m)", "Course Length (m)",
         "Temperature (C)", "Dip", "12.35", "25.5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // In the imperial case 12.3456 m × 3.28084 ≈ 40.50 ft and 25.5 °C × 9/5 + 32 = 77.9 °F.
        // The inclination title reads "Dip" in both cases where oilGas is false, whichever way
        // reverse is set.
        settings->DisplaySettings->vSetDisplayOptions(2, c.oilGas, c.reverse, c.metric);
        presenter->vRefresh(false);
        EXPECT_EQ(grid.cell(P::ncDepth, 0), c.depth);
        EXPECT_EQ(grid.cell(P::ncOffsetDepth, 0), c.offDepth);
        EXPECT_EQ(grid.cell(P::ncCourseLength, 0), c.course);
        EXPECT_EQ(grid.cell(P::ncTemperature, 0), c.temperature);
        EXPECT_EQ(grid.cell(P::ncInclination, 0), c.inclination);
        EXPECT_EQ(grid.cell(P::ncDepth, 1), c.depthCell);
        EXPECT_EQ(grid.cell(P::ncTemperature, 1), c.temperatureCell);
    }
}

TEST_F(NSGridTest, aStationTheWellPathUsesIsMarkedInEitherRun) {
    for (int i = 0; i < 3; ++i)
        data.iAddNSStation(station(T0 + i));
    // T0 is selected for the in-run and T0+2 for the out-run. Both get the "* " prefix; the middle
    // station is left plain.
    data.GetWellPath().vSelectNSStation(T0, true);
    data.GetWellPath().vSelectNSStation(T0 + 2, false);
    make();
    EXPECT_EQ(grid.cell(P::ncStation, 1), "* 1") << "in-run log";
    EXPECT_EQ(grid.cell(P::ncStation, 2), "2") << "not selected";
    EXPECT_EQ(grid.cell(P::ncStation, 3), "* 3") << "out-run log";
}

TEST_F(NSGridTest, highlightColoursAndBarsStayWithTheirColumnsWhenMovedAndFollowTheData) {
    data.iAddNSStation(station(T0, TNSStation::ABORT_HIGH_CURRENT));
    data.iAddNSStation(station(T0 + 1, TNSStation::ABORT_MOVEMENT));
    data.iAddNSStation(station(T0 + 2));
    make();
    // After both drags display positions no longer match column ids. Direction is pushed right
    // twice, so a colour tied to a position rather than a column would show up on it.
    grid.dragColumn(grid.positionOfColumn(P::ncResultFit), 2);
    grid.dragColumn(grid.positionOfColumn(P::ncPercentCompleted), 3);
    ASSERT_EQ(grid.columnAtPosition(2), P::ncResultFit);
    presenter->vRefresh(true);

    // A high-current abort turns both highlighted columns red and a movement abort turns them
    // orange. A finished station leaves Result Fit uncoloured but still marks Delta HER yellow.
    const struct {
        int row;
        const char* name;
        plat::GridColor resultFit, deltaHER;
    } rows[] = {{1, "failed", RED, RED},
                {2, "movement abort", ORANGE, ORANGE},
                {3, "finished", plat::clNone, YELLOW}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(grid.cellColor(P::ncResultFit, r.row), r.resultFit);
        EXPECT_EQ(grid.cellColor(P::ncDeltaHER, r.row), r.deltaHER);
        EXPECT_EQ(grid.cellColor(P::ncDirection, r.row), plat::clNone) << "moved aside, not coloured";
        EXPECT_TRUE(grid.hasProgress(P::ncPercentCompleted, r.row));
        EXPECT_FALSE(grid.hasProgress(P::ncAzimuth, r.row));
    }

    // The failed measurement is taken again at the same time: its row loses
    // the red.
    data.iAddNSStation(station(T0));
    presenter->vRefresh(true);
    EXPECT_EQ(grid.cellColor(P::ncResultFit, 1), plat::clNone);
    EXPECT_EQ(grid.cellColor(P::ncDeltaHER, 1), YELLOW);

    // Cleared data: the header and one empty row without colour or bar.
    data.vClear();
    // Clearing returns the grid to its empty state: one bare row, and the flag action disabled
    // again.
    presenter->vRefresh(true);
    EXPECT_EQ(grid.rowCount(), 2);
    EXPECT_EQ(grid.cellColor(P::ncDeltaHER, 1), plat::clNone);
    EXPECT_FALSE(grid.hasProgress(P::ncPercentCompleted, 1));
    EXPECT_FALSE(flagAction.enabled);
}

TEST_F(NSGridTest, theFirstTwoRealColumnsFollowTheirTextAndEveryOtherIsRightAligned) {
    data.iAddNSStation(station(T0));
    data.iAddNSStation(station(T0 + 1));
    data.GetWellPath().vSelectNSStation(T0, true);
    make();
    // Station moved to the middle, Direction to the fixed first position.
    grid.moveColumn(grid.positionOfColumn(P::ncStation), 6);
    grid.moveColumn(grid.positionOfColumn(P::ncDirection), 0);
    presenter->vRefresh(true);

    const struct {
        const char* name;
        int col, row;
        HAlign expected;
    } cases[] = {
        {"marked station number", P::ncStation, 1, HAlign::taLeftJustify},
        {"plain station number", P::ncStation, 2, HAlign::taRightJustify},
        {"time", P::ncTimestamp, 1, HAlign::taRightJustify},
        {"run type in the fixed column", P::ncDirection, 1, HAlign::taRightJustify},
        {"status text", P::ncStationType, 1, HAlign::taRightJustify},
        {"station title", P::ncStation, 0, HAlign::taCenter},
        {"status title", P::ncStationType, 0, HAlign::taCenter},
    };
    for (const auto& c : cases) {
        // Alignment is asked by display position, which the moves have changed, so the position is
        // looked up from the column id.
        const HAlign h = alignment(grid.positionOfColumn(c.col), c.row);
        EXPECT_EQ(h, c.expected) << c.name << ": got " << name(h);
    }
}

TEST_F(NSGridTest, noCellCanBeEditedAndADepthThatReachesTheGridIsRefused) {
    data.iAddNSStation(station(T0));
    make();
    // Editing is switched on in the grid options, so any refusal below has to come from the
    // presenter.
    grid.setOptions(grid.options() | plat::goEditing);
    for (int position = 0; position < P::COLUMN_COUNT; ++position)
        EXPECT_FALSE(grid.beginEdit(position, 1)) << "position " << position;

    for (const char* typed : {"12.5", "abc"}) {
        std::string value = typed;
        bool valid = true;
        // The depth cell refuses both a number and garbage. The stored depth stays 12.3456 and
        // still shows rounded to "12.35".
        grid.events().cellValidate(grid.positionOfColumn(P::ncDepth), 1, value, valid);
        EXPECT_FALSE(valid) << typed;
    }
    EXPECT_DOUBLE_EQ(data.GetNSStation(T0).dGetDepth(), 12.3456);
    EXPECT_EQ(grid.cell(P::ncDepth, 1), "12.35");
}

TEST_F(NSGridTest, movedAndHiddenColumnsSurviveARestartInTheSettingsFile) {
    data.iAddNSStation(station(T0));
    make();
    grid.dragColumn(grid.positionOfColumn(P::ncResultFit), 1);
    grid.hideColumn(P::ncGyroWz);
    // The presenter is destroyed before the settings manager it refers to; the manager then writes
    // the column layout on its way out.
    presenter.reset();
    settings.reset(); // the settings manager saves its own keys on the way out

    const std::string ini = dir.file("OrvaneSettings.ini");
    EXPECT_FALSE(plat::IniFile(ini).readString("StringGridColumns", "NorthSeekingGrid", "").empty());

    settings = std::make_unique<TSettingsManager>(dir.path());
    FakeStringGrid next(1, 1);
    // Only the constructor runs here, and it already fills the grid. Result Fit dragged to
    // position 1 pushes Timestamp to 2, and its cells move with it.
    P restarted(next, data, *settings);
    EXPECT_EQ(next.columnAtPosition(1), P::ncResultFit);
    EXPECT_EQ(next.columnAtPosition(2), P::ncTimestamp);
    EXPECT_TRUE(next.isColumnHidden(P::ncGyroWz));
    EXPECT_EQ(next.cell(P::ncResultFit, 1), "3.000") << "cells stay with their column";
}

namespace {

/// A grid that, when the first data row is written, has another thread store
/// a station, as the tool thread would after a measurement, and waits a
/// bounded time for it. The thread is joined afterwards: a fill that held the
/// survey data's lock lets it finish once the fill is over.
class StoringGrid : public FakeStringGrid {
public:
    StoringGrid(TCollectedData& data, int32_t time) : FakeStringGrid(1, 1), m_data(data), m_time(time) {}
    // Joining here keeps the storing thread from outliving the data it writes to, and avoids
    // destroying a joinable std::thread.
    ~StoringGrid() override { vJoin(); }
    void setCell(int col, int row, const std::string& text) override {
        // m_tried lets only the first non-empty write to row 1 start the thread; later cells and
        // refreshes go straight through.
        if (row == 1 && !text.empty() && !m_tried) {
            m_tried = true;
            std::future<void> stored = m_stored.get_future();
            m_thread = std::thread([this] {
                m_data.iAddNSStation(station(m_time));
                m_stored.set_value();
            });
            // If the fill held the data lock, the add would block, this wait would time out and
            // storedDuringFill would stay false. The thread would then finish once the fill ends
            // and is joined later.
            storedDuringFill = stored.wait_for(kvtest::WAIT_LIMIT) == std::future_status::ready;
        }
        FakeStringGrid::setCell(col, row, text);
    }
    void vJoin() {
        if (m_thread.joinable())
            m_thread.join();
    }
    bool storedDuringFill = false;

private:
    TCollectedData& m_data;
    int32_t m_time;
    bool m_tried = false;
    // Set by the storing thread only after the add has returned.
    std::promise<void> m_stored;
    std::thread m_thread;
};

} // namespace

TEST_F(NSGridTest, aStationStoredWhileTheGridIsFilledIsNotHeldUpAndShowsAtTheNextRefresh) {
    data.iAddNSStation(station(T0));
    StoringGrid storing(data, T0 + 5);
    // Construction fills the grid, and that fill triggers the store of T0+5 part way through.
    P p(storing, data, *settings);
    // Joined before checking, so the flag is final and the new station is in the data.
    storing.vJoin();
    EXPECT_TRUE(storing.storedDuringFill) << "the fill held the survey data's lock";
    // Two rows: the header and T0 from the copy taken before the store. The next refresh adds T0+5
    // as row 2.
    EXPECT_EQ(storing.rowCount(), 2) << "the fill shows the copy it took";
    p.vRefresh(true);
    EXPECT_EQ(storing.rowCount(), 3);
    EXPECT_EQ(p.iRowToIndex(2), T0 + 5);
}

TEST_F(NSGridTest, aLongSurveyMadeInSharesFillsEveryRowWithItsOwnStation) {
    // Seven stations more than PARALLEL_FROM. Each gets depth 100+i, and every third (i = 0, 3,
    // 6…) is marked; for example i = 4 expects number "5" and depth "104.00".
    const int count = static_cast<int>(P::PARALLEL_FROM) + 7;
    for (int i = 0; i < count; ++i) {
        TNSStation s = station(T0 + i);
        s.vSetDepth(100.0 + i);
        data.iAddNSStation(s);
        if (i % 3 == 0)
            data.GetWellPath().vSelectNSStation(T0 + i, true);
    }
    make();
    ASSERT_EQ(grid.rowCount(), count + 1);
    int wrong = 0;
    // Stops after five wrong rows so a broken fill reports a few examples instead of one failure
    // per row.
    for (int i = 0; i < count && wrong < 5; ++i) {
        const int row = i + 1;
        const std::string number = (i % 3 == 0 ? "* " : "") + std::to_string(i + 1);
        const std::string depth = std::to_string(100 + i) + ".00";
        if (presenter->iRowToIndex(row) != T0 + i || grid.cell(P::ncStation, row) != number ||
            grid.cell(P::ncDepth, row) != depth) {
            ++wrong;
            ADD_FAILURE() << "row " << row << ": key " << presenter->iRowToIndex(row) << ", station "
                          << grid.cell(P::ncStation, row) << ", depth " << grid.cell(P::ncDepth, row);
        }
    }
}
