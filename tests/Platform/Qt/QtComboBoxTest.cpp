// The combo box adapter: a sorted box keeps its order as items come, an
// index out of range selects nothing, and a destroyed widget is harmless.
#include <gtest/gtest.h>

#include <QComboBox>
#include <memory>

#include "Platform/Qt/QtComboBox.h"

namespace {

TEST(QtComboBoxTest, sortedBoxInsertsInOrder_unsortedAppends) {
    QComboBox widget;
    plat::qt::QtComboBox box(&widget, true);
    for (const char* item : {"COM3", "COM1", "/dev/ttyUSB0", "COM2"})
        box.addItem(item);
    ASSERT_EQ(box.count(), 4);
    const char* sorted[] = {"/dev/ttyUSB0", "COM1", "COM2", "COM3"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(box.itemText(i), sorted[i]) << i;

    box.setSorted(false);
    box.addItem("COM0");
    EXPECT_EQ(box.itemText(4), "COM0");
}

TEST(QtComboBoxTest, selection_outOfRangeSelectsNothing) {
    QComboBox widget;
    plat::qt::QtComboBox box(&widget);
    box.addItem("a");
    box.addItem("b");
    box.setItemIndex(1);
    EXPECT_EQ(box.itemIndex(), 1);
    EXPECT_EQ(widget.currentText(), "b");
    box.setItemIndex(5);
    EXPECT_EQ(box.itemIndex(), -1);
    EXPECT_EQ(box.itemText(-1), "");
    box.clear();
    EXPECT_EQ(box.count(), 0);
}

TEST(QtComboBoxTest, destroyedWidget_readsEmptyAndIgnoresChanges) {
    auto widget = std::make_unique<QComboBox>();
    plat::qt::QtComboBox box(widget.get());
    box.addItem("a");
    widget.reset();
    box.addItem("b");
    box.setItemIndex(0);
    EXPECT_EQ(box.count(), 0);
    EXPECT_EQ(box.itemIndex(), -1);
}

} // namespace
