#pragma once
// A picture decoded by the platform's JPEG decoder as a Qt image, for the
// windows and the report. Any thread (QImage is not a widget).

#include <QImage>
#include <string>

namespace plat {
struct JpegImage;
}

namespace plat::qt {

/// A deep copy: RGB888 for a colour picture, Grayscale8 for a grey one; a
/// null image for an empty picture.
QImage toQImage(const JpegImage& picture);
/// Decodes the bytes (plat::EJpegError when they are no readable JPEG).
QImage decodeJpegImage(const std::string& bytes);

} // namespace plat::qt
