// Grid presenter base against the in-memory grid: set-up, rows and their
// model indexes, the grid events (with moved columns), alignment, borders,
// editing, scroll keeping, column states in the settings file, enabling
// controls and the update stamp.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Clock.h"
#include "Platform/IniFile.h"
#include "Platform/Testing/ControlFakes.h"
#include "Platform/Testing/StringGridFake.h"
#include "support/TestGridPresenter.h"
#include "support/TestSupport.h"

namespace {

using kvtest::GridItem;
using kvtest::gridItems;
using kvtest::TestGridPresenter;
using plat::FakeStringGrid;
using plat::HAlign;
using plat::VAlign;

// These are the test presenter's data column numbers. After a column drag they differ from the
// displayed positions that the grid's events carry.
constexpr int Name = TestGridPresenter::Name;
constexpr int Depth = TestGridPresenter::Depth;
constexpr int Azimuth = TestGridPresenter::Azimuth;
constexpr int Note = TestGridPresenter::Note;

// The grid starts as a single cell, and the presenter sizes it.
struct GridPresenterTest : ::testing::Test {
    FakeStringGrid grid{1, 1};
};

// Everything checked here is set by constructing the presenter: style, picker, options, headers,
// the first rows and the column widths.
TEST_F(GridPresenterTest, setUpGivesTheGridItsLookColumnsAndPicker) {
    TestGridPresenter p(grid, gridItems(2));

    EXPECT_TRUE(grid.standardStyle);
    EXPECT_EQ(grid.pickerCaption, "Drag here to hide columns...");
    EXPECT_EQ(grid.pickerWidth, 250);
    EXPECT_EQ(grid.pickerHeight, 350);
    EXPECT_EQ(grid.options(), plat::goFixedVertLine | plat::goFixedHorzLine | plat::goColSizing |
                                  plat::goColMoving | plat::goRowSelect);
    EXPECT_EQ(grid.selectionMixer, 50);
    EXPECT_EQ(grid.wheelRows, 5);
    EXPECT_TRUE(grid.hideFocusRect);

    ASSERT_EQ(grid.colCount(), 4);
    EXPECT_EQ(grid.cell(Name, 0), "Name");
    EXPECT_EQ(grid.cell(Depth, 0), "Depth (m)") << "headers are updated by the first refresh";
    EXPECT_EQ(grid.cell(Note, 0), "Note");
    EXPECT_EQ(grid.fixedRows(), 1);
    EXPECT_EQ(grid.row(), 1);
    // One header row plus the two items.
    EXPECT_EQ(grid.rowCount(), 3);
    EXPECT_EQ(grid.cell(Name, 2), "Station 2");
    // Without saved states the columns fit their texts (7 px a character + 3).
    EXPECT_EQ(grid.colWidth(Name), 9 * FakeStringGrid::kCharWidth + 3);
    EXPECT_EQ(grid.rowHeight(0), FakeStringGrid::kLineHeight + 2) << "fixed rows are sized too";
    // Construction rebuilds once, which is the count later tests compare against.
    EXPECT_EQ(p.rebuilds, 1);
}

// gridItems records model indexes from 100 upward, so row 1 maps to 100 and row 3 to 102. The
// header and rows past the records give -1.
TEST_F(GridPresenterTest, rowsMapToTheModelIndexesTheRebuildRecorded) {
    TestGridPresenter p(grid, gridItems(3));

    EXPECT_EQ(p.iRowToIndex(0), -1) << "the header";
    EXPECT_EQ(p.iRowToIndex(1), 100);
    EXPECT_EQ(p.iRowToIndex(2), 101);
    EXPECT_EQ(p.iRowToIndex(3), 102);
    EXPECT_EQ(p.iRowToIndex(4), -1) << "no record";
    grid.selectRows(2, 1);
    EXPECT_EQ(p.iSelectedIndex(), 101);

    p.vSetRowIndex(0, 7); // even a record for the header gives -1
    EXPECT_EQ(p.iRowToIndex(0), -1);
    p.vSetRowIndex(2, 55);
    EXPECT_EQ(p.iRowToIndex(2), 55) << "a record is replaced";

    // With no items, the grid keeps the header and one blank data row, which has no record.
    p.items = {};
    p.vRefresh(true);
    EXPECT_EQ(grid.rowCount(), 2);
    EXPECT_EQ(p.iRowToIndex(1), -1);
    grid.selectRows(1, 1);
    EXPECT_EQ(p.iSelectedIndex(), -1) << "the current row has no record";
}

// Row 0 is refused for editing and for selection in both select modes and at every position.
TEST_F(GridPresenterTest, headerRowCanNeverBeEditedOrSelected) {
    TestGridPresenter p(grid, gridItems(2));
    grid.setOptions(grid.options() | plat::goEditing);
    for (bool rowSelect : {true, false}) {
        for (int position = 0; position < grid.colCount(); ++position) {
            SCOPED_TRACE("row select " + std::to_string(rowSelect) + ", position " +
                         std::to_string(position));
            grid.setOptions(rowSelect ? grid.options() | plat::goRowSelect
                                      : grid.options() & ~plat::goRowSelect);
            bool canEdit = true;
            grid.events().canEditCell(position, 0, canEdit);
            EXPECT_FALSE(canEdit);
            bool canSelect = true;
            grid.events().selectCell(position, 0, canSelect);
            EXPECT_FALSE(canSelect);
        }
    }
    EXPECT_TRUE(p.canEditColumns.empty()) << "row 0 is refused before the presenter is asked";
}

TEST_F(GridPresenterTest, eventsReachThePresenterWithTheDataColumnOfAMovedColumn) {
    TestGridPresenter p(grid, gridItems(2));
    // Depth moves from position 1 to 3, which shifts Azimuth and Note one position left.
    grid.dragColumn(1, 3); // Name | Azimuth | Note | Depth
    ASSERT_EQ(grid.columnAtPosition(3), Depth);
    ASSERT_EQ(grid.positionOfColumn(Depth), 3);

    bool canEdit = false;
    // Position 3 now holds Depth, which the test presenter lets be edited. Position 1 holds
    // Azimuth, which it refuses.
    grid.events().canEditCell(3, 1, canEdit);
    EXPECT_TRUE(canEdit);
    EXPECT_EQ(p.canEditColumns.back(), Depth);
    canEdit = true;
    grid.events().canEditCell(1, 1, canEdit); // Azimuth now sits at position 1
    EXPECT_FALSE(canEdit);
    EXPECT_EQ(p.canEditColumns.back(), Azimuth);

    // refuseAll overrides the presenter's per-column answer.
    p.refuseAll = true;
    canEdit = true;
    grid.events().canEditCell(3, 1, canEdit);
    EXPECT_FALSE(canEdit) << "a refusal makes the cell read-only";

    plat::EditorType editor = plat::EditorType::edNormal;
    grid.events().getEditorType(3, 1, editor);
    EXPECT_EQ(p.editorTypeColumns.back(), Depth);
    // Depth cells edit as floats.
    EXPECT_EQ(editor, plat::EditorType::edFloat);

    std::string text = "12.50 m";
    // The edit text drops the unit after the first blank.
    grid.events().getEditText(3, 1, text);
    EXPECT_EQ(text, "12.50");

    std::string value = "3.5";
    bool valid = true;
    grid.events().cellValidate(3, 1, value, valid);
    EXPECT_EQ(p.editedColumns.back(), Depth);

    HAlign h = HAlign::taLeftJustify;
    VAlign v = VAlign::vtaTop;
    grid.events().getAlignment(2, 1, h, v);
    EXPECT_EQ(p.cellOptionPositions.back(), 2) << "the cell option gets the displayed position";
}

// With row select, every cell can be selected whatever the presenter answers. Without row select,
// the selection answer is the edit answer.
TEST_F(GridPresenterTest, selectingACellFollowsRowSelectOrTheEditAnswer) {
    TestGridPresenter p(grid, gridItems(2));
    struct Case {
        const char* name;
        bool rowSelect;
        bool refuseAll;
        int position;
        bool selectable;
    } cases[] = {
        {"row select, any column", true, false, Azimuth, true},
        {"row select, presenter refuses", true, true, Depth, true},
        {"cell select, editable column", false, false, Depth, true},
        {"cell select, read-only column", false, false, Azimuth, false},
        {"cell select, presenter refuses", false, true, Depth, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        grid.setOptions(c.rowSelect ? unsigned{plat::goRowSelect} : 0u);
        p.refuseAll = c.refuseAll;
        // canSelect starts at the opposite of the expected answer, so a handler that leaves it
        // untouched fails the case.
        bool canSelect = !c.selectable;
        grid.events().selectCell(c.position, 1, canSelect);
        EXPECT_EQ(canSelect, c.selectable);
    }
}

// When the presenter gives no alignment, numeric-looking text is right-aligned: a number with a
// unit, a ratio, a temperature, a comma decimal, a time, or a date and time. A minute of 75 makes
// the time invalid and the text left-aligned. Words and a number with an unknown suffix such as "3
// x" are left-aligned too. Empty text counts as right-aligned, and vertical alignment is always
// bottom.
TEST_F(GridPresenterTest, alignmentWhenThePresenterDeclines) {
    TestGridPresenter p(grid, gridItems(1));
    struct Case {
        const char* text;
        HAlign expected;
    } cases[] = {
        {"12.5", HAlign::taRightJustify},
        {"-3.0 m", HAlign::taRightJustify},
        {"45/100", HAlign::taRightJustify},
        {"20.5 \xC2\xB0"
         "C",
         HAlign::taRightJustify},
        {"12,5 ft", HAlign::taRightJustify},
        {"07:15:30", HAlign::taRightJustify},
        {"22-07-21 07:15:30", HAlign::taRightJustify},
        {"22-07-21 07:75:30", HAlign::taLeftJustify},
        {"", HAlign::taRightJustify},
        {"Station 3", HAlign::taLeftJustify},
        {"NS", HAlign::taLeftJustify},
        {"3 x", HAlign::taLeftJustify},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("text '") + c.text + "'");
        grid.setCell(Azimuth, 1, c.text);
        HAlign h = HAlign::taCenter;
        VAlign v = VAlign::vtaTop;
        grid.events().getAlignment(grid.positionOfColumn(Azimuth), 1, h, v);
        EXPECT_EQ(h, c.expected);
        EXPECT_EQ(v, VAlign::vtaBottom);
    }
}

// The fixed column and the header row are centred even when they hold a number.
TEST_F(GridPresenterTest, fixedCellsAreCentredAndThePresentersOwnAlignmentWins) {
    TestGridPresenter p(grid, gridItems(1));
    grid.setCell(Name, 1, "12.5"); // a number, but in the fixed column
    grid.setCell(Note, 1, "12.5");
    HAlign h = HAlign::taLeftJustify;
    VAlign v = VAlign::vtaTop;
    grid.events().getAlignment(0, 1, h, v);
    EXPECT_EQ(h, HAlign::taCenter);
    grid.events().getAlignment(Note, 0, h, v);
    EXPECT_EQ(h, HAlign::taCenter) << "the header row";

    // Once the presenter answers for Note, its alignment replaces the default right alignment that
    // "12.5" would get.
    p.alignNoteLeft = true;
    grid.events().getAlignment(Note, 1, h, v);
    EXPECT_EQ(h, HAlign::taLeftJustify);
    EXPECT_EQ(v, VAlign::vtaBottom);
}

// The header and the fixed column get no borders. Data cells get a bottom border, and the last
// position also gets a right one. The pen is always reset to width 1 in the active border colour,
// overwriting the 5 and white passed in.
TEST_F(GridPresenterTest, dataCellsGetABottomBorderAndTheLastColumnARightOne) {
    TestGridPresenter p(grid, gridItems(2));
    struct Case {
        int position;
        int row;
        unsigned borders;
    } cases[] = {
        {0, 0, 0},
        {0, 1, 0},
        {2, 0, 0},
        {1, 1, plat::cbBottom},
        {2, 2, plat::cbBottom},
        {3, 2, plat::cbBottom | plat::cbRight},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("position " + std::to_string(c.position) + ", row " + std::to_string(c.row));
        plat::BorderPen pen{5, plat::clWhite};
        unsigned borders = 0;
        grid.events().getCellBorder(c.position, c.row, pen, borders);
        EXPECT_EQ(borders, c.borders);
        EXPECT_EQ(pen.width, 1);
        EXPECT_EQ(pen.color, plat::clActiveBorder);
    }
}

TEST_F(GridPresenterTest, anOpenEditorKeepsRowsAndScrollUntilTheEditEnds) {
    TestGridPresenter p(grid, gridItems(40));
    grid.setOptions(grid.options() | plat::goEditing);
    grid.setTopRow(20);
    // Item depths run from 10.50 on row 1, so row 25 holds 10.50 + 24 = 34.50 m.
    ASSERT_TRUE(grid.beginEdit(Depth, 25));
    EXPECT_EQ(grid.editorText, "34.50") << "the unit is cut off";
    EXPECT_EQ(grid.editorType, plat::EditorType::edFloat);

    const int rebuilds = p.rebuilds, headers = p.headerUpdates, before = p.beforeRefreshes;
    p.items = gridItems(3);
    p.depthUnit = "ft";
    // Under an open editor, a forced refresh still updates the headers and runs the before-refresh
    // step, but it skips the rebuild. So the 41 rows (header plus 40) and top row 20 stay.
    p.vRefresh(true);
    EXPECT_EQ(p.headerUpdates, headers + 1);
    EXPECT_EQ(p.beforeRefreshes, before + 1);
    EXPECT_EQ(p.rebuilds, rebuilds) << "no rebuild under an open editor";
    EXPECT_EQ(grid.cell(Depth, 0), "Depth (ft)");
    EXPECT_EQ(grid.rowCount(), 41);
    EXPECT_EQ(grid.topRow(), 20);

    p.needsRebuild = false;
    // The test presenter refuses "bad", so the cell keeps its text. With needsRebuild false, the
    // refresh after the edit rebuilds nothing but still updates the headers.
    grid.endEdit("bad");
    EXPECT_FALSE(grid.editMode());
    EXPECT_EQ(grid.cell(Depth, 25), "34.50 m") << "a refused value leaves the cell";
    EXPECT_EQ(p.rebuilds, rebuilds) << "the edit's refresh is not forced";
    EXPECT_EQ(p.headerUpdates, headers + 2);

    // An accepted value with needsRebuild set rebuilds from the three items set above, giving the
    // header plus three rows.
    p.needsRebuild = true;
    ASSERT_TRUE(grid.beginEdit(Depth, 2));
    grid.endEdit("7.25");
    EXPECT_EQ(p.rebuilds, rebuilds + 1);
    EXPECT_EQ(grid.rowCount(), 4);
}

// The exception from the presenter passes out of endEdit, yet the editor is still closed and the
// cell keeps its value.
TEST_F(GridPresenterTest, aPresenterThatThrowsOnAnEditLeavesTheEditorClosed) {
    TestGridPresenter p(grid, gridItems(2));
    grid.setOptions(grid.options() | plat::goEditing);
    ASSERT_TRUE(grid.beginEdit(Depth, 1));
    EXPECT_THROW(grid.endEdit("throw"), plat::ENotImplemented);
    EXPECT_FALSE(grid.editMode());
    EXPECT_EQ(grid.cell(Depth, 1), "10.50 m");
}

// The test presenter's rebuild scrolls home, so the base must restore the scroll itself. A top row
// that no longer names a row falls back to 1: with 10 items the rows are 0..10, so both 30 and 11
// give 1. The left column is restored in every case.
TEST_F(GridPresenterTest, refreshKeepsTheScrollPositionWhereItStillFits) {
    TestGridPresenter p(grid, gridItems(50));
    p.scrollHomeOnRebuild = true;
    struct Case {
        const char* name;
        int topBefore;
        int leftBefore;
        int itemsAfter;
        int topAfter;
        int leftAfter;
    } cases[] = {
        {"kept", 30, 2, 50, 30, 2},
        {"fewer rows than the top row", 30, 2, 10, 1, 2},
        {"top row at the new row count", 11, 3, 10, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts again from 50 rows, so the top row can be set past the later row count.
        p.items = gridItems(50);
        p.vRefresh(true);
        grid.setTopRow(c.topBefore);
        grid.setLeftCol(c.leftBefore);
        p.items = gridItems(c.itemsAfter);
        p.vRefresh(true);
        EXPECT_EQ(grid.topRow(), c.topAfter);
        EXPECT_EQ(grid.leftCol(), c.leftAfter);
    }
}

TEST_F(GridPresenterTest, resetRowsLeavesTheHeaderAndOneClearedRow) {
    std::vector<GridItem> items = gridItems(6);
    for (GridItem& item : items) {
        item.noteColor = 0x8BE0FE;
        item.progress = true;
    }
    TestGridPresenter p(grid, items);
    // Bold on one cell, together with the items' colours and progress, gives the reset something
    // to clear.
    grid.setFontStyle(Azimuth, 1, plat::fsBold);

    // The header stays. The single data row left has no text, colour, font style or progress.
    p.vResetRows();
    EXPECT_EQ(grid.rowCount(), 2);
    EXPECT_EQ(grid.cell(Name, 0), "Name");
    for (int col = 0; col < grid.colCount(); ++col) {
        SCOPED_TRACE("column " + std::to_string(col));
        EXPECT_EQ(grid.cell(col, 1), "");
        EXPECT_EQ(grid.cellColor(col, 1), plat::clNone);
        EXPECT_EQ(grid.fontStyle(col, 1), 0u);
        EXPECT_FALSE(grid.hasProgress(col, 1));
    }
    // vClearRow answers 4 for this four-column grid.
    EXPECT_EQ(p.vClearRow(1), 4);
}

TEST_F(GridPresenterTest, forcedRefreshesAndDataNotificationsRebuildAndStampTheTime) {
    // The clock starts at tick 5000 with a wall time in milliseconds. The stamp keeps the time in
    // seconds, that is, the milliseconds divided by 1000.
    plat::ManualClock clock(5000, 1658412187000LL);
    plat::ScopedClock useClock(clock);
    TestGridPresenter p(grid, gridItems(2));
    EXPECT_EQ(p.lastUpdateTime(), 1658412187);
    EXPECT_EQ(p.lastUpdateTick(), 5000u);

    // With needsRebuild false, an unforced refresh rebuilds nothing and leaves the stamp.
    p.needsRebuild = false;
    clock.advance(2000);
    p.vRefresh(false);
    EXPECT_EQ(p.lastUpdateTick(), 5000u) << "no rebuild, no stamp";

    // Data notifications rebuild even with needsRebuild false, so the stamp moves by 2000 ticks
    // and 2 seconds.
    p.vDataChanged();
    EXPECT_EQ(p.lastUpdateTick(), 7000u);
    EXPECT_EQ(p.lastUpdateTime(), 1658412189);
    clock.advance(1000);
    p.vDataReloaded();
    EXPECT_EQ(p.lastUpdateTick(), 8000u);
    // The construction, the data change and the reload make three rebuilds.
    EXPECT_EQ(p.rebuilds, 3);
}

TEST_F(GridPresenterTest, aColumnDragKeepsTheWindowInFrontUntilItEnds) {
    TestGridPresenter p(grid, gridItems(2));
    bool onTopDuringMove = false;
    // The presenter's own column-move handler is wrapped to see whether the owner window is on top
    // while a move is under way.
    auto base = grid.events().columnMove;
    grid.events().columnMove = [&](int position, bool& allow) {
        base(position, allow);
        onTopDuringMove = grid.ownerOnTop;
    };
    grid.dragColumn(2, 1);
    EXPECT_TRUE(onTopDuringMove);
    // After the drag ends, the owner is no longer kept on top.
    EXPECT_FALSE(grid.ownerOnTop);

    bool allow = true;
    // A move started on its own keeps the owner on top until the column picker closes.
    grid.events().columnMove(1, allow);
    EXPECT_TRUE(grid.ownerOnTop);
    grid.events().pickerClosed();
    EXPECT_FALSE(grid.ownerOnTop);
}

TEST_F(GridPresenterTest, enableControlsSetsEachGroupAndSkipsEmptySlots) {
    TestGridPresenter p(grid);
    plat::FakeEnableable flagAction, alwaysAction, control;
    TestGridPresenter::EnableTargets targets;
    targets.flagActions = {&flagAction, nullptr, nullptr};
    targets.alwaysActions = {nullptr, &alwaysAction, nullptr};
    targets.flagControls = {nullptr, &control};
    p.setEnableTargets(targets);
    // Going false, true, false checks both directions. The always group stays enabled either way,
    // and null slots are passed over.
    for (bool flag : {false, true, false}) {
        SCOPED_TRACE(flag);
        p.vEnableControls(flag);
        EXPECT_EQ(flagAction.enabled, flag);
        EXPECT_TRUE(alwaysAction.enabled);
        EXPECT_EQ(control.enabled, flag);
    }
    TestGridPresenter none(grid);
    none.vEnableControls(true); // nothing bound: nothing happens
}

TEST(GridPresenterText, titleWithUnitAndCutAtFirstBlank) {
    EXPECT_EQ(TGridPresenter::sTitleWithUnit("Depth", "ft"), "Depth (ft)");
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"12.50 m", "12.50"}, {"12.50", "12.50"}, {" 12.50 m", ""}, {"", ""}, {"a b c", "a"}};
    // Text is cut at the first blank, so a leading blank leaves nothing and "a b c" leaves "a".
    for (const Case& c : cases) {
        std::string text = c.in;
        TGridPresenter::vCutAtFirstBlank(text);
        EXPECT_EQ(text, c.out) << "from '" << c.in << "'";
    }
}

// Destruction clears every handler the presenter set, so the grid keeps none bound to the
// destroyed presenter.
TEST_F(GridPresenterTest, destroyingThePresenterReleasesTheGridsEvents) {
    auto p = std::make_unique<TestGridPresenter>(grid, gridItems(1));
    EXPECT_TRUE(grid.events().canEditCell);
    EXPECT_TRUE(grid.events().getCellColor);
    p.reset();
    const plat::StringGridEvents& e = grid.events();
    EXPECT_FALSE(e.canEditCell || e.selectCell || e.getEditorType || e.getEditText || e.cellValidate ||
                 e.editingDone || e.getAlignment || e.getCellBorder || e.getCellColor || e.columnMove ||
                 e.columnMoved || e.pickerClosed);
}

// Column states kept in the settings file.
struct GridColumnStatesTest : ::testing::Test {
    kvtest::TempDir dir;
    std::string ini() const { return dir.file("OrvaneSettings.ini"); }
    // Reads the stored column-state text for a grid key, which is empty when none is stored.
    std::string saved(const std::string& key = "TestGrid") const {
        return plat::IniFile(ini()).readString("StringGridColumns", key, "");
    }
};

TEST_F(GridColumnStatesTest, movedAndHiddenColumnsSurviveARestart) {
    {
        // The inner scope ends the first presenter, and its destruction writes the states that
        // saved() then finds.
        FakeStringGrid grid(1, 1);
        TestGridPresenter p(grid, gridItems(3), ini(), "TestGrid");
        grid.dragColumn(3, 1); // Name | Note | Depth | Azimuth
        grid.hideColumn(Azimuth);
        grid.setColWidth(Note, 99);
    }
    EXPECT_FALSE(saved().empty());
    // A key in another section must survive the second presenter's save.
    plat::IniFile(ini()).writeString("Other", "Key", "kept");

    FakeStringGrid grid(1, 1);
    TestGridPresenter p(grid, gridItems(3), ini(), "TestGrid");
    EXPECT_EQ(grid.columnAtPosition(1), Note);
    EXPECT_EQ(grid.columnAtPosition(2), Depth);
    EXPECT_EQ(grid.columnAtPosition(3), Azimuth);
    EXPECT_TRUE(grid.isColumnHidden(Azimuth));
    EXPECT_EQ(grid.colWidth(Azimuth), 0) << "a hidden column is not auto-sized into view";
    EXPECT_EQ(grid.pickerColumns, std::vector<int>{Azimuth}) << "the picker lists the hidden column";
    EXPECT_EQ(grid.cell(Note, 1), "note 0") << "cells stay with their column";
    EXPECT_EQ(plat::IniFile(ini()).readString("Other", "Key", ""), "kept");
}

// The states text is rejected when it does not parse, when its order names two of the four
// columns, or when its order repeats a column. In each case the columns keep their natural
// positions and Azimuth is auto-sized into view.
TEST_F(GridColumnStatesTest, aTextTheGridCannotApplyIsIgnored) {
    for (const char* text :
         {"garbage", "v1;order=0,1;width=5,5;hidden=", "v1;order=0,1,2,2;width=1,1,1,1;hidden="}) {
        SCOPED_TRACE(text);
        plat::IniFile(ini()).writeString("StringGridColumns", "TestGrid", text);
        FakeStringGrid grid(1, 1);
        TestGridPresenter p(grid, gridItems(2), ini(), "TestGrid");
        for (int position = 0; position < 4; ++position)
            EXPECT_EQ(grid.columnAtPosition(position), position);
        EXPECT_GT(grid.colWidth(Azimuth), 0);
    }
}

// An empty path and a path of three characters both count as no path. A real path with an empty
// key writes nothing either.
TEST_F(GridColumnStatesTest, nothingIsReadOrWrittenWithoutAPathAndKey) {
    struct Case {
        const char* name;
        std::string path;
        std::string key;
    } cases[] = {
        {"no path", "", "TestGrid"},
        {"path of three characters", "abc", "TestGrid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeStringGrid grid(1, 1);
        { TestGridPresenter p(grid, gridItems(1), c.path, c.key); }
        EXPECT_FALSE(std::filesystem::exists(c.path)) << "nothing written";
    }
    FakeStringGrid grid(1, 1);
    { TestGridPresenter p(grid, gridItems(1), ini(), ""); }
    EXPECT_FALSE(std::filesystem::exists(ini())) << "a path without a key writes nothing";
}

// A folder in place of the file makes the save on destruction fail, and that failure must not
// escape the destructor.
TEST_F(GridColumnStatesTest, anUnwritableSettingsFileIsIgnoredOnClose) {
    std::filesystem::create_directories(ini()); // a folder where the file should be
    FakeStringGrid grid(1, 1);
    auto p = std::make_unique<TestGridPresenter>(grid, gridItems(1), ini(), "TestGrid");
    EXPECT_NO_THROW(p.reset());
}

} // namespace
