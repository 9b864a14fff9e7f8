// Widgets change on the GUI thread alone: every control of the widget layer
// that the presenters update ends a debug build when a change comes from
// another thread, and takes the same change from the GUI thread.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <functional>
#include <string>
#include <thread>

#include "Platform/Qt/QtComboBox.h"
#include "Platform/Qt/QtEnableable.h"
#include "Platform/Qt/QtGauge.h"
#include "Platform/Qt/QtGuiThread.h"
#include "Platform/Qt/QtListBox.h"
#include "Platform/Qt/QtProgressBar.h"
#include "Platform/Qt/QtStringGrid.h"
#include "Platform/Qt/QtTextControl.h"

namespace {

/// One widget of each kind with the control the presenters see on it.
struct Controls {
    // The grid needs three columns and some rows before the cell, selection and column changes of
    // kChanges have anything to act on; three also matches the titles and the saved states in
    // kColumnStates.
    Controls() {
        grid.setColCount(3);
        grid.setRowCount(4);
    }
    plat::qt::QtStringGrid grid;
    QListWidget listWidget;
    plat::qt::QtListBox list{&listWidget};
    QProgressBar barWidget;
    plat::qt::QtProgressBar bar{&barWidget};
    QLabel label;
    plat::qt::QtTextControl text{&label};
    // Both text and enableable wrap the same QLabel, so that label is changed through two
    // adapters.
    plat::qt::QtEnableable enableable{&label};
    QComboBox comboWidget;
    plat::qt::QtComboBox combo{&comboWidget, false};
    plat::qt::Gauge gaugeWidget;
    plat::qt::QtGauge gauge{&gaugeWidget};
    QLabel lampLabel;
    plat::qt::QtColouredText lamp{&lampLabel};
};

/// Saved column states of the three columns: data column 2 first, 0 hidden.
constexpr const char* kColumnStates = "v1;order=2,0,1;width=60,80,40;hidden=0";

// The name goes into SCOPED_TRACE so a failure says which change it was; apply gets the whole
// Controls and picks its own adapter.
struct Change {
    const char* name;
    std::function<void(Controls&)> apply;
};

// clang-format off
const Change kChanges[] = {
    {"grid cell text",       [](Controls& c) { c.grid.setCell(1, 2, "12.5"); }},
    {"grid cell colour",     [](Controls& c) { c.grid.setCellColor(1, 2, 0x0000FF); }},
    {"grid column width",    [](Controls& c) { c.grid.setColWidth(0, 40); }},
    {"grid rows selected",   [](Controls& c) { c.grid.selectRows(1, 2); }},
    {"grid scrolled",        [](Controls& c) { c.grid.setTopRow(2); }},
    {"grid column titles",   [](Controls& c) { c.grid.setColumnHeaders({"Az", "Inc", "TF"}); }},
    {"grid column count",    [](Controls& c) { c.grid.setColCount(3); }},
    {"grid fixed columns",   [](Controls& c) { c.grid.setFixedCols(1); }},
    {"grid fixed rows",      [](Controls& c) { c.grid.setFixedRows(1); }},
    {"grid column moved",    [](Controls& c) { c.grid.moveColumn(2, 1); }},
    {"grid order reset",     [](Controls& c) { c.grid.resetColumnOrder(); }},
    {"grid column hidden",   [](Controls& c) { c.grid.hideColumn(2); }},
    {"grid column shown",    [](Controls& c) { c.grid.showColumn(2); }},
    {"grid column states",   [](Controls& c) { c.grid.stringToColumnStates(kColumnStates); }},
    {"grid column sized",    [](Controls& c) { c.grid.autoSizeColumn(1, 4); }},
    {"grid rows sized",      [](Controls& c) { c.grid.autoSizeRows(false, 2); }},
    {"grid editor closed",   [](Controls& c) { c.grid.setEditMode(false); }},
    {"grid wheel rows",      [](Controls& c) { c.grid.setWheelRows(3); }},
    {"grid window on top",   [](Controls& c) { c.grid.setOwnerStayOnTop(false); }},
    {"grid picker set up",   [](Controls& c) { c.grid.setupColumnPicker("Columns", 120, 200); }},
    {"grid picker filled",   [](Controls& c) { c.grid.initColumnPicker(); }},
    {"grid picker shown",    [](Controls& c) { c.grid.showColumnPicker(); }},
    {"status line added",    [](Controls& c) { c.list.addItem("Connected"); }},
    {"progress moved",       [](Controls& c) { c.bar.setPosition(40); }},
    {"text set",             [](Controls& c) { c.text.setText("1.1.0"); }},
    {"control enabled",      [](Controls& c) { c.enableable.setEnabled(false); }},
    {"combo item added",     [](Controls& c) { c.combo.addItem("COM3"); }},
    {"gauge moved",          [](Controls& c) { c.gauge.setProgress(70); }},
    {"lamp colour",          [](Controls& c) { c.lamp.setBackColour(0x00FF00); }},
};
// clang-format on

TEST(QtGuiThread, theApplicationsThreadIsTheGuiThread) {
    // The thread running the tests counts as the GUI thread; the worker is joined before elsewhere
    // is read, so its write is seen.
    EXPECT_TRUE(plat::qt::onGuiThread());
    bool elsewhere = true;
    std::thread([&] { elsewhere = plat::qt::onGuiThread(); }).join();
    EXPECT_FALSE(elsewhere);
}

TEST(QtGuiThread, everyControlTakesItsChangesOnTheGuiThread) {
    Controls controls;
    // Changes run in table order on one Controls, so later ones act on what earlier ones left
    // behind.
    for (const Change& change : kChanges) {
        SCOPED_TRACE(change.name);
        change.apply(controls);
    }
    EXPECT_EQ(controls.grid.cell(1, 2), "12.5");
    // Position 0 holds data column 2 and column 0 is hidden because the column states, order=2,0,1
    // and hidden=0, are applied after the moves, the reset and the show earlier in the table.
    EXPECT_EQ(controls.grid.columnAtPosition(0), 2);
    EXPECT_TRUE(controls.grid.isColumnHidden(0));
    EXPECT_EQ(controls.listWidget.count(), 1);
    EXPECT_EQ(controls.barWidget.value(), 40);
}

TEST(QtGuiThreadDeathTest, everyControlAbortsOnAChangeFromAnotherThread) {
#ifdef NDEBUG
    // With NDEBUG the check is compiled out, so a change from another thread would not end the
    // process and EXPECT_DEATH would fail.
    GTEST_SKIP() << "the checks are compiled out with NDEBUG";
#else
    // The threadsafe style runs the death statement in a freshly started copy of the test binary,
    // which suits a process that already has threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The controls are built on the GUI thread, so only the change itself runs off it.
    Controls controls;
    for (const Change& change : kChanges) {
        SCOPED_TRACE(change.name);
        // The join is inside the statement so the child process waits for the worker to abort
        // rather than returning first.
        EXPECT_DEATH(std::thread([&] { change.apply(controls); }).join(),
                     "Thread check failed: a widget changed off the GUI thread");
    }
#endif
}

} // namespace
