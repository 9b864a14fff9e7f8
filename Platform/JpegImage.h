#pragma once
// A JPEG picture decoded with libjpeg into a plain pixel buffer, so the core
// reads pictures without a widget toolkit; the Qt layer turns the buffer
// into an image (Platform/Qt/QtJpegImage.h). libjpeg's own error handler
// would end the process: ours turns every decoding error into a
// JpegError. Any thread; no shared state.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Exceptions.h"

namespace plat {

/// The bytes are no JPEG picture this decoder can read, or the file cannot
/// be read; the message says which and why.
PLAT_DECLARE_EXCEPTION(EJpegError, Exception)

struct JpegImage {
    int width = 0;
    int height = 0;
    /// 1 (grey) or 3 (red, green, blue) bytes a pixel.
    int components = 0;
    /// Rows from the top, each width * components bytes, no padding.
    std::vector<uint8_t> pixels;

    bool isNull() const { return pixels.empty(); }
    size_t rowBytes() const { return static_cast<size_t>(width) * static_cast<size_t>(components); }
};

/// Largest picture decoded (width x height); a larger one is refused before
/// any pixel memory is taken, so a small file cannot claim gigabytes.
inline constexpr int64_t MAX_JPEG_PIXELS = 40'000'000;

/// Decodes a baseline or progressive JPEG: greyscale stays grey, colour
/// becomes RGB. CMYK pictures and damaged or cut-off data raise EJpegError.
JpegImage decodeJpeg(const uint8_t* data, size_t size);
JpegImage decodeJpeg(const std::string& bytes);
/// Reads and decodes a file; EJpegError names the file when it cannot be
/// read or decoded.
JpegImage readJpegFile(const std::string& path);

} // namespace plat
