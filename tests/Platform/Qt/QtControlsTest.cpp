/*
 * Checks the Qt adapters for progress bars, list boxes, text controls, form bounds and
 * enableables, plus the busy-cursor hook. Each adapter wraps a widget the test owns and reads it
 * live. Several tests destroy the widget and then keep calling the adapter, which must then do
 * nothing and read empty or false. In marquee mode the progress bar adapter keeps its own range
 * and position, and setNormal writes them back to the widget.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QScreen>
#include <QWidget>
#include <memory>

#include "Platform/Controls.h"
#include "Platform/Qt/QtEnableable.h"
#include "Platform/Qt/QtFormBounds.h"
#include "Platform/Qt/QtListBox.h"
#include "Platform/Qt/QtProgressBar.h"
#include "Platform/Qt/QtTextControl.h"

namespace {

TEST(QtProgressBar, marqueeKeepsTheRangeAndPosition) {
    QProgressBar widget;
    widget.setRange(5, 50);
    widget.setValue(20);
    // The adapter reads its range and position from the widget.
    plat::qt::QtProgressBar bar(&widget);
    EXPECT_EQ(bar.min(), 5);
    EXPECT_EQ(bar.max(), 50);
    EXPECT_EQ(bar.position(), 20);

    // The widget gets the 0..0 busy range, while the adapter still reports the saved 5..50.
    bar.setMarquee();
    EXPECT_TRUE(bar.isMarquee());
    EXPECT_EQ(widget.minimum(), 0);
    EXPECT_EQ(widget.maximum(), 0);
    EXPECT_EQ(bar.min(), 5);
    EXPECT_EQ(bar.max(), 50);
    // Changes made in marquee mode are stored, not written to the widget.
    bar.setPosition(30); // kept for the normal style
    bar.setMax(40);
    EXPECT_EQ(widget.maximum(), 0) << "still busy";

    // The saved minimum 5 comes back, together with the max 40 and position 30 set while busy.
    bar.setNormal();
    EXPECT_FALSE(bar.isMarquee());
    EXPECT_EQ(widget.minimum(), 5);
    EXPECT_EQ(widget.maximum(), 40);
    EXPECT_EQ(widget.value(), 30);
}

TEST(QtProgressBar, positionsStayInsideTheRange) {
    QProgressBar widget;
    widget.setRange(0, 100);
    plat::qt::QtProgressBar bar(&widget);
    // 250 is clamped to the maximum of 100.
    bar.setPosition(250);
    EXPECT_EQ(widget.value(), 100);
    // Steps are relative: 100 - 30 = 70, and -1000 clamps to 0.
    bar.step(-30);
    EXPECT_EQ(widget.value(), 70);
    bar.step(-1000);
    EXPECT_EQ(widget.value(), 0);
    bar.setPosition(60);
    // Lowering the maximum below the position pulls the value down to 40.
    bar.setMax(40);
    EXPECT_EQ(widget.maximum(), 40);
    EXPECT_EQ(widget.value(), 40);
    widget.reset(); // value() is then below the minimum
    // The adapter clamps the read value up to the minimum, 0.
    EXPECT_EQ(bar.position(), 0);
}

TEST(QtProgressBar, followsValuesSetOnTheWidget_andSurvivesIt) {
    auto widget = std::make_unique<QProgressBar>();
    plat::qt::QtProgressBar bar(widget.get());
    // Values set directly on the widget are seen through the adapter.
    widget->setRange(0, 10);
    widget->setValue(7);
    EXPECT_EQ(bar.max(), 10);
    EXPECT_EQ(bar.position(), 7);
    widget.reset();
    bar.setPosition(3); // the widget is gone: nothing happens
    bar.setMarquee();
    bar.setNormal();
}

TEST(QtListBox, fixedRowsAndVisibleHeight) {
    QListWidget widget;
    // Without a frame or scroll bars, the widget height is exactly the 130 set by resize.
    widget.setFrameShape(QFrame::NoFrame);
    widget.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    widget.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    widget.resize(200, 130);
    widget.show();
    // A fixed row height of 13, applied to the rows.
    plat::qt::QtListBox box(&widget, 13);
    EXPECT_EQ(box.itemHeight(), 13);
    EXPECT_EQ(box.height(), 130);
    box.addItem("first");
    box.addItem("zweite \xC3\xBC");
    ASSERT_EQ(box.count(), 2);
    EXPECT_EQ(widget.item(1)->text(), QString::fromUtf8("zweite \xC3\xBC"));
    EXPECT_EQ(widget.visualItemRect(widget.item(1)).height(), 13);
    box.deleteItem(0);
    // An index past the end is ignored.
    box.deleteItem(5);
    ASSERT_EQ(box.count(), 1);
    EXPECT_EQ(widget.item(0)->text(), QString::fromUtf8("zweite \xC3\xBC"));
}

TEST(QtListBox, defaultRowHeightFromTheFont) {
    QListWidget widget;
    plat::qt::QtListBox box(&widget);
    // Without a given height, rows are at least as tall as the font.
    EXPECT_GE(box.itemHeight(), widget.fontMetrics().height());
}

TEST(QtTextControl, labelsAndEdits) {
    QLabel label;
    QLineEdit edit;
    plat::qt::QtTextControl a(&label);
    plat::qt::QtTextControl b(&edit);
    // std::string text is UTF-8 both ways, for labels and edits alike.
    a.setText("Rig moving \xE2\x80\xA6");
    b.setText("12.5");
    EXPECT_EQ(label.text(), QString::fromUtf8("Rig moving \xE2\x80\xA6"));
    EXPECT_EQ(a.text(), "Rig moving \xE2\x80\xA6");
    EXPECT_EQ(edit.text(), QString("12.5"));
    EXPECT_EQ(b.text(), "12.5");
}

TEST(QtFormBounds, boundsStateNameAndWorkArea) {
    QWidget window;
    window.setObjectName("StatusDisplay");
    plat::qt::QtFormBounds form(&window);
    form.setLeft(40);
    form.setTop(30);
    form.setWidth(320);
    form.setHeight(240);
    EXPECT_EQ(form.left(), 40);
    EXPECT_EQ(form.top(), 30);
    EXPECT_EQ(form.width(), 320);
    EXPECT_EQ(form.height(), 240);
    // name() returns the widget's objectName.
    EXPECT_EQ(form.name(), "StatusDisplay");
    EXPECT_FALSE(form.isMaximized());
    form.setMaximized(true);
    EXPECT_TRUE(form.isMaximized());
    EXPECT_TRUE(window.windowState() & Qt::WindowMaximized);
    form.setMaximized(false);
    EXPECT_FALSE(form.isMaximized());
    // The work area is the available geometry of the primary screen.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(form.workAreaWidth(), area.width());
    EXPECT_EQ(form.workAreaHeight(), area.height());
    EXPECT_GT(form.workAreaWidth(), 0);
}

TEST(QtPlatform, busyCursorHookUsesTheOverrideStack) {
    // No override cursor may be left from an earlier test.
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // Each push stacks a cursor and each pop returns to the one below it.
    plat::pushCursor(plat::crHourGlass);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    plat::pushCursor(plat::crDefault);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::ArrowCursor);
    plat::popCursor();
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    plat::popCursor();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    plat::popCursor(); // unmatched: ignored
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

} // namespace

TEST(QtEnableable, switchesActionsAndWidgetsAndOutlivesThem) {
    auto action = std::make_unique<QAction>("Go");
    auto button = std::make_unique<QWidget>();
    plat::qt::QtEnableable forAction(action.get());
    plat::qt::QtEnableable forButton(button.get());
    forAction.setEnabled(false);
    forButton.setEnabled(false);
    EXPECT_FALSE(action->isEnabled());
    EXPECT_FALSE(button->isEnabled());
    forAction.setEnabled(true);
    EXPECT_TRUE(forAction.isEnabled());
    action.reset();
    button.reset();
    // With the action and the widget gone, isEnabled reads false for both.
    forAction.setEnabled(true); // gone: nothing happens
    EXPECT_FALSE(forAction.isEnabled());
    EXPECT_FALSE(forButton.isEnabled());
}
