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
    plat::qt::QtEnableable enableable{&label};
    QComboBox comboWidget;
    plat::qt::QtComboBox combo{&comboWidget, false};
    plat::qt::Gauge gaugeWidget;
    plat::qt::QtGauge gauge{&gaugeWidget};
    QLabel lampLabel;
    plat::qt::QtColouredText lamp{&lampLabel};
};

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
    EXPECT_TRUE(plat::qt::onGuiThread());
    bool elsewhere = true;
    std::thread([&] { elsewhere = plat::qt::onGuiThread(); }).join();
    EXPECT_FALSE(elsewhere);
}

TEST(QtGuiThread, everyControlTakesItsChangesOnTheGuiThread) {
    Controls controls;
    for (const Change& change : kChanges) {
        SCOPED_TRACE(change.name);
        change.apply(controls);
    }
    EXPECT_EQ(controls.grid.cell(1, 2), "12.5");
    EXPECT_EQ(controls.listWidget.count(), 1);
    EXPECT_EQ(controls.barWidget.value(), 40);
}

TEST(QtGuiThreadDeathTest, everyControlAbortsOnAChangeFromAnotherThread) {
#ifdef NDEBUG
    GTEST_SKIP() << "the checks are compiled out with NDEBUG";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Controls controls;
    for (const Change& change : kChanges) {
        SCOPED_TRACE(change.name);
        EXPECT_DEATH(std::thread([&] { change.apply(controls); }).join(),
                     "Thread check failed: a widget changed off the GUI thread");
    }
#endif
}

} // namespace
