// The gauge and the coloured text adapters: values and the platform's
// colour integers (0x00BBGGRR) reach the widgets; the gauge paints offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPalette>

#include "Platform/Qt/QtGauge.h"
#include "Platform/StringGrid.h"

namespace {

// At progress 50 on a 100 px wide gauge, x 10 lies in the filled half and x 90 in the empty half.
TEST(QtGaugeTest, progressAndColours_reachTheWidget_andItPaintsTheFilledPart) {
    plat::qt::Gauge widget;
    widget.resize(100, 20);
    plat::qt::QtGauge gauge(&widget);
    gauge.setProgress(50);
    // In 0x00BBGGRR the low byte is red: 0x1A is 26, then 0x96 is green 150 and 0x41 is blue 65.
    gauge.setForeColour(0x0041961A); // RGB 26, 150, 65
    gauge.setBackColour(0x00FFFFFF);
    EXPECT_EQ(gauge.progress(), 50);
    EXPECT_EQ(widget.foreColour(), QColor(26, 150, 65));
    EXPECT_EQ(widget.backColour(), QColor(255, 255, 255));

    QImage image(widget.size(), QImage::Format_RGB32);
    widget.render(&image);
    EXPECT_EQ(QColor(image.pixel(10, 3)), QColor(26, 150, 65)) << "filled part";
    EXPECT_EQ(QColor(image.pixel(90, 3)), QColor(255, 255, 255)) << "the rest";

    // Only how a value above the top is painted is checked here, not what progress() returns for
    // it.
    gauge.setProgress(150); // drawn full
    widget.render(&image);
    EXPECT_EQ(QColor(image.pixel(90, 3)), QColor(26, 150, 65));
}

TEST(QtGaugeTest, colouredText_setsTextBackgroundAndFont) {
    QLabel label;
    plat::qt::QtColouredText text(&label);
    text.setText("Logging");
    // 0x00008000 has only its middle byte set, 0x80 green, so the label is expected at (0, 128,
    // 0).
    text.setBackColour(0x00008000);
    text.setFontColour(0x00FFFFFF);
    EXPECT_EQ(label.text(), "Logging");
    EXPECT_EQ(text.text(), "Logging");
    // A QLabel paints its palette's Window colour only with autoFillBackground on, so
    // setBackColour has to switch it on.
    EXPECT_TRUE(label.autoFillBackground());
    EXPECT_EQ(label.palette().color(QPalette::Window), QColor(0, 128, 0));
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(255, 255, 255));
}

TEST(QtGaugeTest, colouredText_takesTheDesktopColoursFromThePalette) {
    QLabel label;
    plat::qt::QtColouredText text(&label);
    // Desktop colour constants map to palette roles, here clBtnFace to Button, rather than to
    // fixed RGB values.
    text.setBackColour(plat::clBtnFace);
    text.setFontColour(plat::clWindowText);
    EXPECT_EQ(label.palette().color(QPalette::Window), QApplication::palette().color(QPalette::Button));
    EXPECT_EQ(label.palette().color(QPalette::WindowText),
              QApplication::palette().color(QPalette::WindowText));
}

} // namespace
