/*
 * Turns a decoded JpegImage into a QImage: it allocates an image of the picture's size, Grayscale8
 * for one component and RGB888 otherwise, then copies each pixel row. decodeJpegImage chains the
 * platform decoder into this conversion.
 */
#include "Platform/Qt/QtJpegImage.h"

#include <cstring>

#include "Platform/JpegImage.h"

namespace plat::qt {

QImage toQImage(const JpegImage& picture) {
    if (picture.isNull())
        return {};
    const QImage::Format format = picture.components == 1 ? QImage::Format_Grayscale8 : QImage::Format_RGB888;
    QImage image(picture.width, picture.height, format);
    // A null QImage means the allocation failed, so an empty image is returned instead of writing
    // into it.
    if (image.isNull())
        return {};
    // A QImage pads its rows to 32 bits: copy row by row.
    const size_t rowBytes = picture.rowBytes();
    for (int y = 0; y < picture.height; ++y)
        std::memcpy(image.scanLine(y), picture.pixels.data() + rowBytes * static_cast<size_t>(y), rowBytes);
    return image;
}

QImage decodeJpegImage(const std::string& bytes) {
    return toQImage(decodeJpeg(bytes));
}

} // namespace plat::qt
