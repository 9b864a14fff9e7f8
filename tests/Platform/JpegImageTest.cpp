// The JPEG decoder: colour and grey pictures decode to their pixels, and
// every kind of unreadable input raises a clear error instead of ending the
// process the way libjpeg's own error handler would.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "Platform/JpegImage.h"
#include "support/TestSupport.h"

namespace {

/// Encodes raw pixels (components 1, 3 or 4 for CMYK) at high quality.
std::string encode(int width, int height, int components, const std::vector<uint8_t>& pixels) {
    // libjpeg needs the error manager set before jpeg_create_compress.
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // jpeg_mem_dest has libjpeg allocate the output buffer; after finish, buffer and size describe
    // the encoded bytes.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = components;
    // One component means grey, three RGB, anything else CMYK.
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
    // jpeg_set_defaults comes after in_color_space because the defaults depend on it.
    jpeg_set_defaults(&info);
    // Quality 100 keeps decoded values within the tolerance of near().
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // Each row starts width * components bytes after the last, e.g. 48 bytes for 16 RGB
        // pixels.
        JSAMPROW row = const_cast<uint8_t*>(pixels.data()) +
                       static_cast<size_t>(info.next_scanline) * static_cast<size_t>(width * components);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // The bytes are copied into the string before the buffer is freed.
    std::string out(reinterpret_cast<char*>(buffer), size);
    std::free(buffer);
    return out;
}

/// Left half red, right half blue, in 16 x 8 pixels.
std::string twoColourPicture() {
    std::vector<uint8_t> pixels;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            const bool left = x < 8;
            // Left pixels are (220, 30, 30) and right ones (20, 30, 200), 3 bytes each, 384 in
            // all.
            pixels.insert(pixels.end(), {uint8_t(left ? 220 : 20), uint8_t(30), uint8_t(left ? 30 : 200)});
        }
    return encode(16, 8, 3, pixels);
}

bool near(int a, int b) {
    // Lossy compression moves values a little; 6 levels of slack absorb that.
    return std::abs(a - b) <= 6;
}

TEST(JpegImageTest, colourPictureDecodesToItsRgbPixels) {
    const plat::JpegImage image = plat::decodeJpeg(twoColourPicture());
    ASSERT_EQ(image.width, 16);
    ASSERT_EQ(image.height, 8);
    ASSERT_EQ(image.components, 3);
    ASSERT_EQ(image.pixels.size(), 16u * 8u * 3u);
    // Row 4, column 2 sits well inside the red half and column 13 inside the blue half, away from
    // the edge where colours blur.
    const uint8_t* leftPixel = &image.pixels[image.rowBytes() * 4 + 2 * 3];
    const uint8_t* rightPixel = &image.pixels[image.rowBytes() * 4 + 13 * 3];
    EXPECT_TRUE(near(leftPixel[0], 220) && near(leftPixel[1], 30) && near(leftPixel[2], 30))
        << int(leftPixel[0]) << "," << int(leftPixel[1]) << "," << int(leftPixel[2]);
    EXPECT_TRUE(near(rightPixel[0], 20) && near(rightPixel[1], 30) && near(rightPixel[2], 200))
        << int(rightPixel[0]) << "," << int(rightPixel[1]) << "," << int(rightPixel[2]);
}

TEST(JpegImageTest, greyPictureStaysGrey) {
    // A 5 x 3 grey picture with values i * 16, so the largest is 14 * 16 = 224.
    std::vector<uint8_t> pixels(5 * 3);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>(i * 16);
    const plat::JpegImage image = plat::decodeJpeg(encode(5, 3, 1, pixels));
    ASSERT_EQ(image.components, 1);
    // Grey rows take one byte per pixel, so 5 bytes for width 5.
    ASSERT_EQ(image.rowBytes(), 5u);
    // Index 7 is row 1, column 2, encoded as 7 * 16 = 112.
    EXPECT_TRUE(near(image.pixels[7], 7 * 16)) << int(image.pixels[7]);
}

TEST(JpegImageTest, fileIsReadAndAMissingFileIsNamed) {
    kvtest::TempDir dir;
    kvtest::writeAll(dir.file("picture.jpg"), twoColourPicture());
    EXPECT_EQ(plat::readJpegFile(dir.file("picture.jpg")).width, 16);
    try {
        plat::readJpegFile(dir.file("missing.jpg"));
        FAIL() << "no error for a missing file";
    } catch (const plat::EJpegError& e) {
        // The error text must name the missing file.
        EXPECT_NE(std::string(e.what()).find("missing.jpg"), std::string::npos) << e.what();
    }
}

TEST(JpegImageTest, unreadableInputRaisesInsteadOfEndingTheProcess) {
    const std::string good = twoColourPicture();
    std::string huge = encode(1, 1, 3, {1, 2, 3});
    // The frame header (after the SOF0 marker: length, precision) claims
    // 60000 x 60000 pixels.
    const size_t sof = huge.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    // In the frame header, height sits at sof+5..6 and width at sof+7..8, high byte first.
    huge[sof + 5] = '\xEA';
    huge[sof + 6] = '\x60';
    huge[sof + 7] = '\xEA';
    huge[sof + 8] = '\x60';
    // 4 x 4 pixels of 4 components, all at 100, so the encoder writes a CMYK picture.
    std::vector<uint8_t> cmyk(4 * 4 * 4, 100);

    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"not a JPEG", "GIF89a this is something else entirely"},
        {"cut off in the tables", good.substr(0, good.size() / 3)},
        {"cut off in the picture data", good.substr(0, good.size() - 12)},
        {"header only", good.substr(0, 20)},
        {"too large", huge},
        {"CMYK", encode(4, 4, 4, cmyk)},
    };
    // Each case must raise EJpegError with a non-empty message; a success is recorded and the loop
    // goes on, and any other exception ends the test.
    for (const auto& c : cases) {
        try {
            plat::decodeJpeg(c.bytes);
            ADD_FAILURE() << c.name << ": decoded";
        } catch (const plat::EJpegError& e) {
            EXPECT_FALSE(std::string(e.what()).empty()) << c.name;
        }
    }
}

} // namespace
