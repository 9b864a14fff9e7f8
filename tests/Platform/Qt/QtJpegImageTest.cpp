// A decoded picture as a Qt image: rows copied whole although Qt pads its
// rows, grey kept grey.
#include <gtest/gtest.h>

#include <QColor>

#include "Platform/JpegImage.h"
#include "Platform/Qt/QtJpegImage.h"

namespace {

TEST(QtJpegImageTest, pixelsLandInTheirPlaceWhateverTheRowPadding) {
    // 3 pixels wide: 9 bytes a row in the picture, 12 in a QImage row.
    plat::JpegImage rgb;
    rgb.width = 3;
    rgb.height = 2;
    rgb.components = 3;
    for (int i = 0; i < 18; ++i)
        rgb.pixels.push_back(static_cast<uint8_t>(i * 10));
    const QImage image = plat::qt::toQImage(rgb);
    ASSERT_EQ(image.format(), QImage::Format_RGB888);
    EXPECT_EQ(QColor(image.pixel(2, 1)), QColor(150, 160, 170));
    EXPECT_EQ(QColor(image.pixel(0, 1)), QColor(90, 100, 110));

    plat::JpegImage grey;
    grey.width = 3;
    grey.height = 1;
    grey.components = 1;
    grey.pixels = {10, 128, 250};
    const QImage greyImage = plat::qt::toQImage(grey);
    ASSERT_EQ(greyImage.format(), QImage::Format_Grayscale8);
    EXPECT_EQ(qGray(greyImage.pixel(1, 0)), 128);

    EXPECT_TRUE(plat::qt::toQImage(plat::JpegImage{}).isNull());
}

} // namespace
