// Grid presenter base on the Qt string grid, offscreen: rows and colours
// after the operator moved a column, alignment as the views read it, the
// window kept in front during a column drag, editing through the inline
// editor, and column states surviving a restart through the settings file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>
#include <memory>
#include <string>

#include "Platform/IniFile.h"
#include "Platform/Qt/QtColumnPicker.h"
#include "Platform/Qt/QtStringGrid.h"
#include "Platform/Qt/QtStringGridModel.h"
#include "support/QtGridDriver.h"
#include "support/TestGridPresenter.h"
#include "support/TestSupport.h"

namespace {

using kvtest::gridItems;
using kvtest::TestGridPresenter;
using plat::qt::QtStringGrid;

// Exercises the grid presenter over a real QtStringGrid shown offscreen, through a small Window
// fixture that sizes the grid, builds a TestGridPresenter over it and waits for the grid to
// settle. Column numbers below are the presenter's logical columns, which stay fixed while the
// operator reorders positions by dragging titles. The tests check that cell text, colour,
// alignment and the row-to-item mapping follow logical columns, and that refreshes are held back
// under an open editor. They also check that column order and hiding are written to an ini file
// under a grid key and restored from it.
constexpr int Name = TestGridPresenter::Name;
constexpr int Depth = TestGridPresenter::Depth;
constexpr int Note = TestGridPresenter::Note;

void settle() {
    kvtest::settleGrid();
}

/// A window holding a grid with a presenter over it.
struct Window {
    // Declared first so the grid below can take it as its Qt parent. On destruction the presenter
    // goes first, then the window takes the grid down with it.
    QWidget window;
    QtStringGrid* grid = new QtStringGrid(&window);
    std::unique_ptr<TestGridPresenter> presenter;

    // The restart test passes an ini path and a key so the presenter keeps column states in that
    // file; the other tests leave both empty.
    explicit Window(std::vector<kvtest::GridItem> items, const std::string& ini = "",
                    const std::string& key = "") {
        window.resize(700, 300);
        grid->resize(700, 300);
        presenter = std::make_unique<TestGridPresenter>(*grid, std::move(items), ini, key);
        window.show();
        // Showing and settling before returning makes geometry and painting ready for the pixel
        // and drag checks.
        settle();
    }
    QModelIndex index(int col, int row) const { return kvtest::gridIndex(*grid, col, row); }
    QColor pixel(int col, int row) const { return kvtest::gridPixel(*grid, col, row); }
    void dragTitle(int fromPosition, int toPosition) {
        kvtest::dragGridTitle(*grid, fromPosition, toPosition);
    }
};

TEST(GridPresenterOnQt, rowsAndColoursFollowTheirColumnAfterTheOperatorMovesIt) {
    std::vector<kvtest::GridItem> items = gridItems(3);
    items[1].noteColor = 0x0000FF;
    Window w(items);
    QtStringGrid& g = *w.grid;
    // Four grid rows for three items: the title row plus one per item, while the model counts only
    // the items.
    EXPECT_EQ(g.rowCount(), 4);
    EXPECT_EQ(g.model().rowCount(), 3);
    EXPECT_EQ(g.model().headerData(Depth, Qt::Horizontal).toString(), "Depth (m)");
    // A noteColor of 0x0000FF paints as pure red, so the colour value is read with red in the low
    // byte.
    EXPECT_EQ(w.pixel(Note, 2), QColor(255, 0, 0)) << "painted before the move";

    // Dragging the title from position 3 to position 1 moves the Note column without changing its
    // logical index.
    w.dragTitle(3, 1); // Name | Note | Depth | Azimuth
    ASSERT_EQ(g.columnAtPosition(1), Note);
    w.presenter->items[1].note = "changed";
    w.presenter->vRefresh(true);
    EXPECT_EQ(g.cell(Note, 2), "changed");
    EXPECT_EQ(w.pixel(Note, 2), QColor(255, 0, 0)) << "the colour stays on the note cell";
    // Row 2, the second item, maps to 101, and row 3 maps to 102 below, so the mapping follows
    // rows and not column positions.
    EXPECT_EQ(w.presenter->iRowToIndex(2), 101);
    g.selectRows(3, 1);
    EXPECT_EQ(w.presenter->iSelectedIndex(), 102);
}

TEST(GridPresenterOnQt, theViewsReadTheBasesAlignment) {
    Window w(gridItems(2));
    // Reads alignment through the model's TextAlignmentRole, as the views do.
    const auto align = [&](int col, int row) {
        return w.grid->model().data(w.index(col, row), Qt::TextAlignmentRole).value<Qt::Alignment>();
    };
    EXPECT_EQ(align(Depth, 1), Qt::AlignRight | Qt::AlignBottom) << "10.50 m";
    EXPECT_EQ(align(Note, 1), Qt::AlignLeft | Qt::AlignBottom) << "note 0";
    EXPECT_EQ(align(Name, 1), Qt::AlignHCenter | Qt::AlignBottom) << "the fixed column";
    EXPECT_EQ(w.grid->model().headerData(Note, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>(),
              Qt::AlignHCenter | Qt::AlignBottom);
}

TEST(GridPresenterOnQt, aColumnDragKeepsTheWindowInFrontOnlyWhileItLasts) {
    Window w(gridItems(2));
    bool inFront = false;
    // Wraps the grid's own columnMove handler so the window flags can be sampled mid-drag, after
    // the base handler has run.
    auto base = w.grid->events().columnMove;
    w.grid->events().columnMove = [&](int position, bool& allow) {
        base(position, allow);
        inFront = w.window.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    };
    w.dragTitle(2, 3);
    EXPECT_TRUE(inFront);
    // Changing window flags hides a Qt window, so the test also checks the window is shown again
    // after the drag.
    EXPECT_FALSE(w.window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(w.window.isVisible());
}

TEST(GridPresenterOnQt, anEditEndsWithARefreshAndAForcedRefreshWaitsForTheEditor) {
    Window w(gridItems(3));
    QtStringGrid& g = *w.grid;
    g.setOptions(g.options() | plat::goEditing);
    // Editing must be switched on before edit() can open the inline editor, and settle lets the
    // editor take focus.
    g.view()->setCurrentIndex(w.index(Depth, 2));
    g.view()->edit(w.index(Depth, 2));
    settle();
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "11.50");

    // A forced refresh while the editor is open must not rebuild, so the counter and the four rows
    // stay as they were.
    const int rebuilds = w.presenter->rebuilds;
    w.presenter->items = gridItems(5);
    w.presenter->vRefresh(true);
    EXPECT_EQ(w.presenter->rebuilds, rebuilds) << "not under an open editor";
    EXPECT_EQ(g.rowCount(), 4);

    editor->setText("8.75");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Return commits the editor, and the presenter records the value and its logical column. The
    // held-back refresh then rebuilds to the five new items plus the title row.
    QApplication::sendEvent(editor, &enter);
    settle();
    EXPECT_EQ(w.presenter->editedValues.back(), "8.75");
    EXPECT_EQ(w.presenter->editedColumns.back(), Depth);
    EXPECT_FALSE(g.editMode());
    EXPECT_EQ(w.presenter->rebuilds, rebuilds + 1) << "the end of the edit refreshes";
    EXPECT_EQ(g.rowCount(), 6);
}

TEST(GridPresenterOnQt, columnStatesSurviveARestartThroughTheSettingsFile) {
    kvtest::TempDir dir;
    const std::string ini = dir.file("OrvaneSettings.ini");
    {
        // The inner scope ends the first session, and the saved state is read only after the
        // window and presenter are gone.
        Window w(gridItems(3), ini, "TestGrid");
        w.dragTitle(3, 1);
        w.grid->hideColumn(TestGridPresenter::Azimuth);
    }
    const std::string saved = plat::IniFile(ini).readString("StringGridColumns", "TestGrid", "");
    // The saved text starts with a version tag and the logical column at each position after the
    // drag: 0,3,1,2.
    EXPECT_EQ(saved.rfind("v1;order=0,3,1,2;", 0), 0u) << saved;

    Window w(gridItems(3), ini, "TestGrid");
    EXPECT_EQ(w.grid->columnAtPosition(1), Note);
    EXPECT_TRUE(w.grid->isColumnHidden(TestGridPresenter::Azimuth));
    // A restored hidden column has zero width and is the only one listed in the column picker.
    EXPECT_EQ(w.grid->colWidth(TestGridPresenter::Azimuth), 0);
    ASSERT_NE(w.grid->columnPicker(), nullptr);
    EXPECT_EQ(w.grid->columnPicker()->windowTitle(), "Drag here to hide columns...");
    EXPECT_EQ(w.grid->columnPicker()->listedColumns(), std::vector<int>{TestGridPresenter::Azimuth});
    EXPECT_EQ(w.grid->cell(Note, 1), "note 0");
}

} // namespace
