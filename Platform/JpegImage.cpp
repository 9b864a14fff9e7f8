#include "Platform/JpegImage.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

#include "Platform/Paths.h"

namespace plat {

namespace {

/// libjpeg's error manager with a way back: error_exit jumps to the
/// decoder's set point instead of ending the process (no exception may pass
/// through libjpeg's C frames).
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

extern "C" void onJpegError(j_common_ptr info) {
    auto* mgr = reinterpret_cast<ErrorManager*>(info->err);
    (*info->err->format_message)(info, mgr->message);
    std::longjmp(mgr->jump, 1);
}

/// Warnings (corrupt or cut-off data) are counted, not printed.
extern "C" void onJpegMessage(j_common_ptr info, int level) {
    if (level < 0) {
        auto* mgr = reinterpret_cast<ErrorManager*>(info->err);
        if (info->err->num_warnings == 0)
            (*info->err->format_message)(info, mgr->message);
        ++info->err->num_warnings;
    }
}

/// Everything that must survive a jump back lives here, set up before the
/// set point: no C++ object is created or destroyed between the set point
/// and a jump.
struct Decoding {
    jpeg_decompress_struct info;
    ErrorManager errors;
    JpegImage image;
    std::string failure;
};

/// Returns false with d.failure set when libjpeg gave up.
bool decodeInto(Decoding& d, const uint8_t* data, size_t size) {
    d.info.err = jpeg_std_error(&d.errors.base);
    d.errors.base.error_exit = onJpegError;
    d.errors.base.emit_message = onJpegMessage;
    d.errors.message[0] = '\0';
    if (setjmp(d.errors.jump)) {
        jpeg_destroy_decompress(&d.info);
        d.failure = d.errors.message;
        return false;
    }
    jpeg_create_decompress(&d.info);
    jpeg_mem_src(&d.info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&d.info, TRUE);
    const J_COLOR_SPACE space = d.info.jpeg_color_space;
    if (space == JCS_CMYK || space == JCS_YCCK) {
        jpeg_destroy_decompress(&d.info);
        d.failure = "CMYK pictures are not supported";
        return false;
    }
    d.info.out_color_space = space == JCS_GRAYSCALE ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_calc_output_dimensions(&d.info);
    const int64_t pixels = static_cast<int64_t>(d.info.output_width) * d.info.output_height;
    if (pixels <= 0 || pixels > MAX_JPEG_PIXELS) {
        jpeg_destroy_decompress(&d.info);
        d.failure = "picture too large (" + std::to_string(d.info.output_width) + " x " +
                    std::to_string(d.info.output_height) + ")";
        return false;
    }
    d.image.width = static_cast<int>(d.info.output_width);
    d.image.height = static_cast<int>(d.info.output_height);
    d.image.components = d.info.out_color_space == JCS_GRAYSCALE ? 1 : 3;
    d.image.pixels.resize(d.image.rowBytes() * static_cast<size_t>(d.image.height));
    jpeg_start_decompress(&d.info);
    while (d.info.output_scanline < d.info.output_height) {
        JSAMPROW row = d.image.pixels.data() + d.image.rowBytes() * d.info.output_scanline;
        jpeg_read_scanlines(&d.info, &row, 1);
    }
    jpeg_finish_decompress(&d.info);
    const long warnings = d.errors.base.num_warnings;
    jpeg_destroy_decompress(&d.info);
    if (warnings > 0) {
        d.failure = std::string("damaged data: ") + d.errors.message;
        return false;
    }
    return true;
}

} // namespace

JpegImage decodeJpeg(const uint8_t* data, size_t size) {
    if (data == nullptr || size == 0)
        throw EJpegError("Not a JPEG picture: no data");
    Decoding d{};
    if (!decodeInto(d, data, size))
        throw EJpegError("Not a readable JPEG picture: " + d.failure);
    return std::move(d.image);
}

JpegImage decodeJpeg(const std::string& bytes) {
    return decodeJpeg(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

JpegImage readJpegFile(const std::string& path) {
    std::string bytes;
    if (!readFile(path, bytes))
        throw EJpegError("Unable to read " + path);
    try {
        return decodeJpeg(bytes);
    } catch (const EJpegError& e) {
        throw EJpegError(path + ": " + e.what());
    }
}

} // namespace plat
