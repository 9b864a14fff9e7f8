// The string grid on Qt, offscreen: cells in the model and header, painted
// colours and progress bars, column moves by the operator, hidden columns
// and the column picker, saved column states, the fixed columns, scrolling,
// inline editing and the errors of event handlers.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Exceptions.h"
#include "Platform/Qt/QtColumnPicker.h"
#include "Platform/Qt/QtStringGrid.h"
#include "Platform/Qt/QtStringGridModel.h"

namespace {

using plat::qt::QtStringGrid;

// Three passes so that events posted while earlier ones are handled, such as repaints after a
// layout, also get run.
void settle() {
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

/// A shown grid of cols x rows with "c<col>r<row>" in every cell and the
/// titles "T0", "T1", ... in row 0.
struct Grid {
    std::unique_ptr<QtStringGrid> grid = std::make_unique<QtStringGrid>();
    // Collects every exception the grid passes to its error handler, so a test can check them
    // after the event that raised them.
    std::vector<std::exception_ptr> errors;

    // The grid is shown and settled before any test reads geometry, since visualRect and grab need
    // a laid-out, painted view.
    Grid(int cols, int rows, int w = 600, int h = 300) {
        // The handler is set first so errors raised during the setup below are collected too.
        grid->setErrorHandler([this](std::exception_ptr e) { errors.push_back(e); });
        grid->setColCount(cols);
        grid->setRowCount(rows);
        for (int c = 0; c < cols; ++c) {
            // Row 0 takes the titles; the model shows it through the header, not as a model row.
            grid->setCell(c, 0, "T" + std::to_string(c));
            for (int r = 1; r < rows; ++r)
                grid->setCell(c, r, "c" + std::to_string(c) + "r" + std::to_string(r));
        }
        grid->resize(w, h);
        grid->show();
        settle();
    }
    // Lets a test write g->method for the grid while view, index, pixel and sectionCentre stay
    // Grid's own.
    QtStringGrid* operator->() const { return grid.get(); }
    QTableView* view() const { return grid->view(); }
    /// The model index of a grid cell.
    QModelIndex index(int col, int row) const {
        // modelRow maps a grid row to the model's row, because fixed rows live in the header and
        // not in the model.
        return grid->model().index(grid->model().modelRow(row), col);
    }
    /// The colour painted at a point of the cell, x and y as fractions of it.
    QColor pixel(int col, int row, double fx = 0.5, double fy = 0.5) const {
        // Pending repaints run first, or the grab could show the state before the last change.
        settle();
        const QRect r = view()->visualRect(index(col, row));
        // Only the viewport is grabbed, because visualRect is in viewport coordinates and both
        // must use the same origin.
        const QImage image = view()->viewport()->grab().toImage();
        // The fractions pick a point inside the cell: a 300 px wide cell with fx 0.2 is sampled 60
        // px from its left edge.
        return image.pixelColor(r.left() + static_cast<int>(r.width() * fx),
                                r.top() + static_cast<int>(r.height() * fy));
    }
    /// Centre of a header section, in header coordinates.
    QPoint sectionCentre(int position) const {
        QHeaderView* h = grid->header();
        // Positions are visual, but sectionViewportPosition and sectionSize take logical indexes,
        // so the position is converted first.
        const int logical = h->logicalIndex(position);
        return {h->sectionViewportPosition(logical) + h->sectionSize(logical) / 2, h->height() / 2};
    }
};

void mouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(at), QPointF(target->mapToGlobal(at)), button, buttons, Qt::NoModifier);
    // sendEvent delivers at once, so the effect of each event is in place when the next one is
    // sent.
    QApplication::sendEvent(target, &event);
}

/// Drags a header title from one position to another with the mouse.
void dragTitle(const Grid& g, int fromPosition, int toPosition) {
    QWidget* target = g->header()->viewport();
    const QPoint from = g.sectionCentre(fromPosition);
    // The end point is nudged 5 px past the target's centre in the direction of the drag.
    const QPoint to = g.sectionCentre(toPosition) + QPoint(toPosition > fromPosition ? 5 : -5, 0);
    mouse(target, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    // The left button stays held through two moves before the release, as in a real drag.
    mouse(target, QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
    mouse(target, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    mouse(target, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

void sendDrop(QWidget* target, const QByteArray& column, QPoint at = {5, 5}) {
    QMimeData mime;
    // The picker and the header read a column from data of this MIME type; encodeColumn produces
    // the bytes.
    mime.setData(plat::qt::QtColumnPicker::kMimeType, column);
    // The enter event goes first, as in a real drag, before the drop at the same point.
    QDragEnterEvent enter(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(at), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
}

TEST(QtStringGrid, cellsAreKeptByDataColumnAndShownThroughTheModelAndHeader) {
    Grid g(4, 6);
    const auto& model = g->model();
    // Six grid rows less the title row in the header leave five model rows.
    EXPECT_EQ(model.rowCount(), 5) << "row 0 is in the header";
    EXPECT_EQ(model.columnCount(), 4);
    EXPECT_EQ(model.data(g.index(2, 3)).toString(), "c2r3");
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "T1");
    // Column 9 lies outside the four columns: reading gives an empty string and the write below
    // changes nothing.
    EXPECT_EQ(g->cell(9, 1), "") << "outside the grid";
    g->setCell(9, 1, "x"); // ignored

    // With two fixed rows the header joins rows 0 and 1 with a line break and the model drops to 6
    // - 2 = 4 rows, while grid cell (2, 3) still reads c2r3.
    g->setFixedRows(2);
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "T1\nc1r1");
    EXPECT_EQ(model.data(g.index(2, 3)).toString(), "c2r3");
    // Column 0 is treated as fixed here without any setFixedCols call, so its cells cannot be
    // selected.
    EXPECT_FALSE(model.flags(g.index(0, 3)) & Qt::ItemIsSelectable) << "the fixed column";

    // With two fixed rows, 3 grid rows leave 1 model row and 8 leave 6; the cells already there
    // keep their text.
    g->setRowCount(3);
    EXPECT_EQ(model.rowCount(), 1);
    g->setRowCount(8);
    EXPECT_EQ(model.rowCount(), 6);
    EXPECT_EQ(g->cell(2, 7), "") << "new rows are empty";
    EXPECT_EQ(g->cell(2, 2), "c2r2");
}

TEST(QtStringGrid, colourValuesAreRedInTheLowByteAndSystemColoursComeFromThePalette) {
    Grid g(2, 2);
    // Red sits in the low byte: 0x0000FF is pure red, and 0x8BE0FE gives red 0xFE, green 0xE0,
    // blue 0x8B.
    EXPECT_EQ(g->toQColor(0x0000FF), QColor(255, 0, 0));
    EXPECT_EQ(g->toQColor(0x8BE0FE), QColor(0xFE, 0xE0, 0x8B));
    EXPECT_EQ(g->toQColor(0x436DF4), QColor(0xF4, 0x6D, 0x43));
    // System colour constants come from the grid's palette: clWindow from Base, clHighlight from
    // Highlight; clNone gives an invalid QColor.
    EXPECT_EQ(g->toQColor(plat::clWindow), g->palette().color(QPalette::Base));
    EXPECT_EQ(g->toQColor(plat::clHighlight), g->palette().color(QPalette::Highlight));
    EXPECT_FALSE(g->toQColor(plat::clNone).isValid());
}

TEST(QtStringGrid, cellColoursArePaintedAndTheSelectionIsMixedIn) {
    Grid g(3, 4);
    g->setOptions(plat::goRowSelect);
    // The text is emptied so no glyph covers the centre pixel that pixel() samples.
    g->setCell(2, 2, "");
    g->setCellColor(2, 2, 0x0000FF);
    g->setCell(2, 3, "");
    g->setCellColor(2, 3, 0x0000FF);
    EXPECT_EQ(g.pixel(2, 2), QColor(255, 0, 0));
    EXPECT_EQ(g.pixel(1, 2), g->palette().color(QPalette::Base)) << "a cell without colour";

    // In 0x00BBGGRR, 0xFF0000 is blue; mixed 50 % with the red cell it gives about 127 red and 127
    // blue.
    g->setSelectionColor(0xFF0000); // blue
    g->setSelectionMixer(50);
    // selectRows(3, 1) makes row 3 current; row 2 stays unselected and keeps its pure red.
    g->selectRows(3, 1);
    EXPECT_EQ(g->row(), 3);
    const QColor mixed = g.pixel(2, 3);
    EXPECT_NEAR(mixed.red(), 127, 2);
    EXPECT_NEAR(mixed.blue(), 127, 2);
    EXPECT_EQ(g.pixel(2, 2), QColor(255, 0, 0)) << "the row not selected";

    // At 0 nothing of the cell colour is kept and the selection colour alone is painted.
    g->setSelectionMixer(0);
    EXPECT_EQ(g.pixel(2, 3), QColor(0, 0, 255)) << "without mixing the selection colour covers the cell";

    // The cell-colour event decides last.
    g->events().getCellColor = [](int position, int row, const plat::CellDrawState& state,
                                  plat::CellLook& look) {
        // The event receives the visual position, the row, the draw state and the look to change;
        // here it paints only the unselected, non-fixed cell at position 1, row 2.
        if (position == 1 && row == 2 && !state.selected && !state.fixed)
            look.brush = 0x00FF00;
    };
    EXPECT_EQ(g.pixel(1, 2), QColor(0, 255, 0));
}

TEST(QtStringGrid, inCellProgressBarFollowsTheCellsText) {
    // The grid is 700 wide and column 2 is set to 300 px so the bar spans enough pixels to sample
    // at fractions of the cell.
    Grid g(3, 3, 700);
    g->setColWidth(2, 300);
    g->setProgressColor(0x0000FF);
    // With addProgress(2, 1, 0, 100), the text 40 fills 40 % of the width: x at 0.2 lies in the
    // bar, 0.7 beyond it.
    g->addProgress(2, 1, 0, 100);
    g->setCell(2, 1, "40");
    EXPECT_TRUE(g->hasProgress(2, 1));
    EXPECT_EQ(g.pixel(2, 1, 0.2, 0.8), QColor(255, 0, 0));
    EXPECT_NE(g.pixel(2, 1, 0.7, 0.8), QColor(255, 0, 0));

    g->setCell(2, 1, "100");
    EXPECT_EQ(g.pixel(2, 1, 0.9, 0.8), QColor(255, 0, 0));
    // A text that is not a number draws the bar empty rather than keeping the last value.
    g->setCell(2, 1, "not a number");
    EXPECT_NE(g.pixel(2, 1, 0.1, 0.8), QColor(255, 0, 0)) << "no number: an empty bar";

    g->setCell(2, 1, "40");
    // The text 40 stays in the cell, but with the bar removed nothing is drawn at the point that
    // was filled before.
    g->removeProgress(2, 1);
    EXPECT_FALSE(g->hasProgress(2, 1));
    EXPECT_NE(g.pixel(2, 1, 0.2, 0.8), QColor(255, 0, 0));
}

TEST(QtStringGrid, movedColumnsMapBetweenPositionAndDataColumn) {
    Grid g(5, 3);
    // Moving position 1 to 3 shifts positions 2 and 3 left by one, giving data order 0, 2, 3, 1,
    // 4.
    g->moveColumn(1, 3); // T0 T2 T3 T1 T4
    const std::vector<int> expected = {0, 2, 3, 1, 4};
    for (int position = 0; position < 5; ++position) {
        EXPECT_EQ(g->columnAtPosition(position), expected[position]) << "position " << position;
        EXPECT_EQ(g->positionOfColumn(expected[position]), position);
    }
    EXPECT_EQ(g->cell(1, 2), "c1r2") << "cells stay with their column";
    // Out-of-range positions and columns both give -1 rather than throwing.
    EXPECT_EQ(g->columnAtPosition(5), -1);
    EXPECT_EQ(g->positionOfColumn(-1), -1);
    // index() takes data columns, so data column 1, now at position 3, is painted right of data
    // column 3 at position 2.
    const QRect moved = g.view()->visualRect(g.index(1, 2));
    const QRect third = g.view()->visualRect(g.index(3, 2));
    EXPECT_GT(moved.left(), third.left()) << "data column 1 is painted right of data column 3";

    g->resetColumnOrder();
    for (int position = 0; position < 5; ++position)
        EXPECT_EQ(g->columnAtPosition(position), position);
}

TEST(QtStringGrid, theOperatorsColumnDragIsReportedAndKeepsTheFixedColumnsInPlace) {
    Grid g(5, 3);
    // goColMoving lets the operator drag titles; without it the drags below would not start a
    // move.
    g->setOptions(plat::goColMoving | plat::goColSizing);
    std::vector<std::string> seen;
    bool refuse = false;
    // columnMove is asked once when a title is pressed, and its allow decides whether the column
    // may leave its position.
    g->events().columnMove = [&](int position, bool& allow) {
        seen.push_back("move " + std::to_string(position));
        allow = !refuse;
    };
    g->events().columnMoved = [&](int from, int to) {
        seen.push_back("moved " + std::to_string(from) + ">" + std::to_string(to));
    };

    dragTitle(g, 1, 3);
    EXPECT_EQ(seen, (std::vector<std::string>{"move 1", "moved 1>3"}));
    EXPECT_EQ(g->columnAtPosition(3), 1);

    seen.clear();
    refuse = true;
    // After the first drag the order is 0, 2, 3, 1, 4; refused, the drag from 2 reports 2>2 and
    // data column 3 stays at position 2.
    dragTitle(g, 2, 4);
    EXPECT_EQ(seen, (std::vector<std::string>{"move 2", "moved 2>2"})) << "a refused move keeps the column";
    EXPECT_EQ(g->columnAtPosition(2), 3);

    seen.clear();
    refuse = false;
    // A press and release without any move still reports both events, the second with from equal
    // to to.
    const QPoint title = g.sectionCentre(2);
    mouse(g->header()->viewport(), QEvent::MouseButtonPress, title, Qt::LeftButton, Qt::LeftButton);
    mouse(g->header()->viewport(), QEvent::MouseButtonRelease, title, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(seen, (std::vector<std::string>{"move 2", "moved 2>2"})) << "a click ends what it started";

    seen.clear();
    g->setFixedCols(0); // position 0 reachable on the main header, then fixed again
    g->setFixedCols(1);
    // Records which data columns sit in the fixed positions, to check that the drag below changes
    // neither.
    const std::vector<int> before = {g->columnAtPosition(0), g->columnAtPosition(1)};
    QWidget* header = g->header()->viewport();
    mouse(header, QEvent::MouseButtonPress, g.sectionCentre(2), Qt::LeftButton, Qt::LeftButton);
    mouse(header, QEvent::MouseMove, g.sectionCentre(1), Qt::NoButton, Qt::LeftButton);
    // x 2 lies at the left edge, over the fixed column at position 0.
    mouse(header, QEvent::MouseMove, QPoint(2, title.y()), Qt::NoButton, Qt::LeftButton);
    mouse(header, QEvent::MouseButtonRelease, QPoint(2, title.y()), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(g->columnAtPosition(0), before[0]) << "nothing moves into the fixed columns";
    EXPECT_EQ(seen.back(), "moved 2>2");
}

TEST(QtStringGrid, columnStatesRestoreOrderWidthsAndHiddenColumns) {
    std::string saved;
    {
        // The first grid is destroyed with its scope, so only the saved text carries its state
        // into the second grid.
        Grid g(4, 3);
        // Position 3 moves to 1, giving data order 0, 3, 1, 2.
        g->moveColumn(3, 1); // T0 T3 T1 T2
        g->setColWidth(2, 123);
        g->setColWidth(3, 77);
        g->hideColumn(3);
        // A hidden column reports width 0, yet its width of 77 is still saved below.
        EXPECT_EQ(g->colWidth(3), 0);
        saved = g->columnStatesToString();
    }
    // order lists data columns by position, width lists each data column's width with 64 for the
    // two untouched ones, and hidden lists data columns.
    EXPECT_EQ(saved, "v1;order=0,3,1,2;width=64,64,123,77;hidden=3");

    Grid g(4, 3);
    g->stringToColumnStates(saved);
    EXPECT_EQ(g->columnAtPosition(1), 3);
    EXPECT_EQ(g->columnAtPosition(3), 2);
    EXPECT_EQ(g->colWidth(2), 123);
    EXPECT_TRUE(g->isColumnHidden(3));
    EXPECT_EQ(g->columnStatesToString(), saved);
    g->showColumn(3);
    EXPECT_EQ(g->colWidth(3), 77) << "a shown column gets back its width";

    const std::string before = g->columnStatesToString();
    // The text describes three columns for a grid of four, so it is refused with EConvertError and
    // the grid keeps its state.
    EXPECT_THROW(g->stringToColumnStates("v1;order=0,1,2;width=1,1,1;hidden="), plat::EConvertError);
    EXPECT_EQ(g->columnStatesToString(), before) << "a text for another grid changes nothing";

    // Setting the column count, even to the same four, drops the moved order and the hidden
    // columns.
    g->setColCount(4);
    EXPECT_EQ(g->columnAtPosition(1), 1) << "a new column count starts in data order";
    EXPECT_FALSE(g->isColumnHidden(3));
}

TEST(QtStringGrid, columnPickerHidesColumnsDroppedOnItAndShowsThemAgain) {
    Grid g(4, 3);
    std::vector<std::exception_ptr> none;
    g->setupColumnPicker("Drag here", 250, 350);
    plat::qt::QtColumnPicker* picker = g->columnPicker();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->windowTitle(), "Drag here");
    EXPECT_EQ(picker->size(), QSize(250, 350));
    int closed = 0;
    g->events().pickerClosed = [&] { ++closed; };
    g->showColumnPicker();
    settle();

    // Dropping data column 2 on the list hides it and lists it under its title T2.
    sendDrop(picker->list()->viewport(), plat::qt::QtColumnPicker::encodeColumn(*g.grid, 2));
    EXPECT_TRUE(g->isColumnHidden(2));
    EXPECT_EQ(picker->listedColumns(), std::vector<int>{2});
    EXPECT_EQ(picker->list()->item(0)->text(), "T2");

    QtStringGrid other;
    // The encoded column carries its grid, so a column of another grid with the same index is
    // refused.
    sendDrop(picker->list()->viewport(), plat::qt::QtColumnPicker::encodeColumn(other, 1));
    EXPECT_FALSE(g->isColumnHidden(1)) << "a column of another grid is refused";

    // Dragged back onto the header at the place of T1: shown there.
    g->hideColumn(3);
    // Hiding a column from code also lists it in the picker, after those already there.
    EXPECT_EQ(picker->listedColumns(), (std::vector<int>{2, 3}));
    // Dropped on the header at the centre of position 1, column 2 is shown there and leaves the
    // list.
    sendDrop(g->header()->viewport(), plat::qt::QtColumnPicker::encodeColumn(*g.grid, 2), g.sectionCentre(1));
    EXPECT_FALSE(g->isColumnHidden(2));
    EXPECT_EQ(g->columnAtPosition(1), 2);
    EXPECT_EQ(picker->listedColumns(), std::vector<int>{3});

    // The signal is emitted directly, without a mouse, and shows the first listed column, data
    // column 3.
    emit picker->list()->itemDoubleClicked(picker->list()->item(0));
    EXPECT_FALSE(g->isColumnHidden(3));
    EXPECT_TRUE(picker->listedColumns().empty());

    picker->close();
    // Closing the picker reports pickerClosed once, and none of the drops above raised an error.
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(g.errors.empty());
}

TEST(QtStringGrid, aTitleDraggedOffTheHeaderTowardsThePickerLeavesTheOrderAndEndsTheMove) {
    Grid g(4, 3);
    // Titles can be moved here, so only the drag off the header keeps the order unchanged.
    g->setOptions(plat::goColMoving | plat::goColSizing);
    g->setupColumnPicker("Drag here", 250, 350);
    g->showColumnPicker();
    settle();
    std::vector<std::string> seen;
    // allow is left untouched, so the move is not refused; only the drag off the header keeps the
    // order.
    g->events().columnMove = [&](int position, bool&) { seen.push_back("move " + std::to_string(position)); };
    g->events().columnMoved = [&](int from, int to) {
        seen.push_back("moved " + std::to_string(from) + ">" + std::to_string(to));
    };
    QWidget* header = g->header()->viewport();
    const QPoint title = g.sectionCentre(2);
    mouse(header, QEvent::MouseButtonPress, title, Qt::LeftButton, Qt::LeftButton);
    mouse(header, QEvent::MouseMove, g.sectionCentre(3), Qt::NoButton, Qt::LeftButton);
    // Far below the header: the title leaves it as a drag for the picker
    // (which the offscreen platform ends at once).
    mouse(header, QEvent::MouseMove, g.sectionCentre(3) + QPoint(0, 10 * g->header()->height()), Qt::NoButton,
          Qt::LeftButton);
    mouse(header, QEvent::MouseButtonRelease, g.sectionCentre(3), Qt::LeftButton, Qt::NoButton);
    // The move that left the header still ends with a report of no move, 2>2, and the order stays
    // 0 to 3.
    EXPECT_EQ(seen, (std::vector<std::string>{"move 2", "moved 2>2"}));
    for (int position = 0; position < 4; ++position)
        EXPECT_EQ(g->columnAtPosition(position), position);
    EXPECT_FALSE(g->isColumnHidden(2)) << "nothing was dropped on the picker";
}

/// Right-clicks a header title and picks the entry of its menu with that text.
void pickFromTitleMenu(const Grid& g, int position, const QString& entry) {
    // Queued before the menu opens, the timer fires from the event loop that runs while the menu
    // is shown, triggers the entry whose text matches and closes the menu.
    QTimer::singleShot(0, [entry] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* action : menu->actions())
                if (action->text() == entry)
                    action->trigger();
            menu->close();
        }
    });
    // If no menu was found or an entry was missing, any popup still open is closed after 3 s so
    // the test cannot hang.
    QTimer::singleShot(3000, [] { // never left open
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    });
    const QPoint at = g.sectionCentre(position);
    // The event is sent to the header's viewport at the title's centre, with the matching global
    // point.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, g->header()->viewport()->mapToGlobal(at));
    QApplication::sendEvent(g->header()->viewport(), &event);
}

TEST(QtStringGrid, theTitleMenuHidesAColumnAndOpensThePicker) {
    Grid g(4, 3);
    g->setupColumnPicker("Drag here", 250, 350);
    // Without moves, position 2 holds data column 2, so that column is hidden and the picker stays
    // closed.
    pickFromTitleMenu(g, 2, "Hide Column");
    EXPECT_TRUE(g->isColumnHidden(2));
    EXPECT_FALSE(g->columnPicker()->isVisible());
    // The picker entry opens the window, which already lists the column hidden just before.
    pickFromTitleMenu(g, 1, "Column Picker...");
    EXPECT_TRUE(g->columnPicker()->isVisible());
    EXPECT_EQ(g->columnPicker()->listedColumns(), std::vector<int>{2});
    g->columnPicker()->close();
}

TEST(QtStringGrid, fixedColumnsStayInViewWhileTheRestScroll) {
    // Twelve columns of 90 px need 1080 px, far more than the 400 px grid, so the grid scrolls
    // sideways.
    Grid g(12, 5, 400, 200);
    for (int c = 0; c < 12; ++c)
        g->setColWidth(c, 90);
    g->setFixedCols(1);
    settle();
    QTableView* fixed = g->fixedColumnsView();
    ASSERT_TRUE(fixed->isVisible());
    // The fixed view is exactly as wide as column 0 and shows only that column.
    EXPECT_EQ(fixed->width(), 90);
    EXPECT_FALSE(fixed->isColumnHidden(0));
    for (int c = 1; c < 12; ++c)
        EXPECT_TRUE(fixed->isColumnHidden(c)) << c;
    // The first scrollable column is 1, right after the one fixed column.
    EXPECT_EQ(g->leftCol(), 1);

    g->setLeftCol(5);
    settle();
    EXPECT_EQ(g->leftCol(), 5);
    // Scrolled to column 5, that column starts at x 90 in the main view, just right of the 90 px
    // fixed column.
    EXPECT_EQ(g.view()->visualRect(g.index(5, 1)).left(), 90) << "column 5 starts right of the fixed column";
    EXPECT_TRUE(fixed->isVisible());

    g->setColWidth(0, 50);
    settle();
    EXPECT_EQ(fixed->width(), 50) << "the fixed view follows the column";
    // With no fixed columns left, the fixed view is hidden.
    g->setFixedCols(0);
    settle();
    EXPECT_FALSE(fixed->isVisible());
}

TEST(QtStringGrid, topRowIsKeptInGridRows) {
    // 101 grid rows are the title row plus 100 data rows, enough to scroll in a 200 px high grid.
    Grid g(3, 101, 300, 200);
    g->autoSizeRows(true, 2);
    // Row 0 is in the header, so the top row starts at 1, and setTopRow(0) below is raised to 1.
    EXPECT_EQ(g->topRow(), 1);
    g->setTopRow(40);
    EXPECT_EQ(g->topRow(), 40);
    // Grid row 40 is model row 39, since the model starts after the title row.
    EXPECT_EQ(g.view()->rowAt(0), 39) << "model rows start after the title row";
    g->setTopRow(0);
    EXPECT_EQ(g->topRow(), 1);

    g->setWheelRows(5);
    g->setTopRow(10);
    // An angleDelta of -120 is one wheel notch downwards; with five wheel rows the top row goes
    // from 10 to 15.
    QWheelEvent wheel(QPointF(20, 20), QPointF(g.view()->viewport()->mapToGlobal(QPoint(20, 20))), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(g.view()->viewport(), &wheel);
    EXPECT_EQ(g->topRow(), 15) << "one notch scrolls five rows";
}

TEST(QtStringGrid, autoSizeFitsTheWidestTextAndHiddenColumnsStayHidden) {
    Grid g(3, 4);
    g->setCell(1, 2, "a much longer text than the rest");
    // The cell is bold, so its width is measured with bold metrics; the fitted width lies between
    // the text's advance plus 3 and plus 20.
    g->setFontStyle(1, 2, plat::fsBold);
    g->autoSizeColumn(1, 3);
    QFont bold = g.view()->font();
    bold.setBold(true);
    EXPECT_GE(g->colWidth(1), QFontMetrics(bold).horizontalAdvance("a much longer text than the rest") + 3);
    EXPECT_LE(g->colWidth(1), QFontMetrics(bold).horizontalAdvance("a much longer text than the rest") + 20);

    g->hideColumn(2);
    // Auto-sizing a hidden column leaves its width at 0; it gets a positive width once shown.
    g->autoSizeColumn(2, 3);
    EXPECT_EQ(g->colWidth(2), 0);
    g->showColumn(2);
    EXPECT_GT(g->colWidth(2), 0);

    g->autoSizeRows(true, 2);
    const int height = g->rowHeight(2);
    EXPECT_GE(height, g.view()->fontMetrics().height() + 2);
    g->setRowHeight(2, 60);
    EXPECT_EQ(g->rowHeight(2), 60);
    // A height set by hand is replaced by the auto-size height measured before.
    g->autoSizeRows(false, 2);
    EXPECT_EQ(g->rowHeight(2), height) << "auto-size puts a set row back";
    // Row 0 lives in the header, so its height becomes the header's height.
    g->setRowHeight(0, 40);
    EXPECT_EQ(g->rowHeight(0), 40);
    settle();
    EXPECT_EQ(g->header()->height(), 40);
}

struct EditFixture : ::testing::Test {
    Grid g{3, 4};
    std::vector<std::string> log;
    void SetUp() override {
        // Editing and whole-row selection with column 0 fixed; only position 1 may be edited, with
        // a float editor there and a plain one elsewhere.
        g->setOptions(plat::goEditing | plat::goRowSelect);
        g->setFixedCols(1);
        g->setCell(1, 2, "12.50 m");
        g->events().canEditCell = [](int position, int, bool& canEdit) { canEdit = position == 1; };
        g->events().getEditorType = [](int position, int, plat::EditorType& type) {
            type = position == 1 ? plat::EditorType::edFloat : plat::EditorType::edNormal;
        };
        g->events().getEditText = [](int, int, std::string& value) {
            // The edit text is cut at the first space, so 12.50 m opens as 12.50; a text without a
            // space stays whole, as find gives npos.
            value = value.substr(0, value.find(' '));
        };
        // Logs each validation, throws for 666 to reach the error handler and refuses 13, so each
        // test can drive one outcome by the text it types.
        g->events().cellValidate = [this](int position, int row, std::string& value, bool& valid) {
            log.push_back("validate " + std::to_string(position) + "," + std::to_string(row) + " " + value);
            if (value == "666")
                throw plat::ENotImplemented("no depth edit");
            valid = value != "13";
        };
        // Records whether the grid still reports edit mode when editing is done.
        g->events().editingDone = [this] { log.push_back(g->editMode() ? "done while editing" : "done"); };
    }
    // Makes the cell current, opens its editor and settles so the editor has focus; the result is
    // null if the focused widget is no QLineEdit.
    QLineEdit* open(int col, int row) {
        g.view()->setCurrentIndex(g.index(col, row));
        g.view()->edit(g.index(col, row));
        settle();
        return qobject_cast<QLineEdit*>(QApplication::focusWidget());
    }
    // Replaces the whole text, then Return commits it as the operator would.
    void type(QLineEdit* editor, const QString& text) {
        editor->selectAll();
        editor->insert(text);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(editor, &enter);
        settle();
    }
};

TEST_F(EditFixture, anEditedValueIsValidatedThenTheEditEnds) {
    // Position 2 is refused by canEditCell, so the model does not flag its cells editable.
    EXPECT_FALSE(g->model().flags(g.index(2, 2)) & Qt::ItemIsEditable);
    QLineEdit* editor = open(1, 2);
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(g->editMode());
    EXPECT_EQ(editor->text(), "12.50") << "the edit text event";
    type(editor, "7.25");
    // Validation runs before done, and by the time done is reported edit mode has ended.
    EXPECT_EQ(log, (std::vector<std::string>{"validate 1,2 7.25", "done"}));
    EXPECT_EQ(g->cell(1, 2), "7.25");
    EXPECT_FALSE(g->editMode());
}

TEST_F(EditFixture, aRefusedValueLeavesTheCellAndAFloatEditorTakesNoLetters) {
    QLineEdit* editor = open(1, 2);
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    // The float editor rejects letters, so the text stays as it opened.
    editor->insert("abc");
    EXPECT_EQ(editor->text(), "12.50") << "letters are not typed into a number";
    // 13 is refused, so the cell keeps its full original text, unit included, not the cut edit
    // text.
    type(editor, "13");
    EXPECT_EQ(g->cell(1, 2), "12.50 m");
    EXPECT_EQ(log.back(), "done");
}

TEST_F(EditFixture, anExceptionOfTheValidationGoesToTheErrorHandlerAndTheEditorCloses) {
    QLineEdit* editor = open(1, 2);
    ASSERT_NE(editor, nullptr);
    // The exception of the validation is passed to the error handler; the cell keeps its text and
    // the editor still closes with done.
    type(editor, "666");
    ASSERT_EQ(g.errors.size(), 1u);
    EXPECT_THROW(std::rethrow_exception(g.errors[0]), plat::ENotImplemented);
    EXPECT_EQ(g->cell(1, 2), "12.50 m");
    EXPECT_FALSE(g->editMode());
    EXPECT_EQ(log.back(), "done");
}

TEST_F(EditFixture, closingTheEditorFromCodeTakesNothing) {
    QLineEdit* editor = open(1, 2);
    ASSERT_NE(editor, nullptr);
    // The editor holds 99, but closing from code ends the edit without validating or storing it.
    editor->setText("99");
    g->setEditMode(false);
    settle();
    EXPECT_FALSE(g->editMode());
    EXPECT_EQ(g->cell(1, 2), "12.50 m");
    EXPECT_TRUE(std::find(log.begin(), log.end(), "validate 1,2 99") == log.end());
}

TEST(QtStringGrid, staysOnTopFollowsTheCallOnAShownWindow) {
    QWidget window;
    // The window is the grid's parent and deletes it, so the raw new needs no delete.
    auto* grid = new QtStringGrid(&window);
    window.resize(300, 200);
    window.show();
    settle();
    // The hint is set on the grid's window, not on the grid; Qt hides a window whose flags change,
    // so the grid has to show it again for the check below.
    grid->setOwnerStayOnTop(true);
    EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(window.isVisible()) << "the window is not hidden by the change";
    grid->setOwnerStayOnTop(false);
    EXPECT_FALSE(window.windowFlags() & Qt::WindowStaysOnTopHint);
}

} // namespace
