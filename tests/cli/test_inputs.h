// Input files for the command tests.
#pragma once
#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "imaging/files.h"
#include "imaging/png.h"
#include "picturefile/writer.h"
#include "support/pattern_image.h"

namespace selfshow_test {

// A palette PNG whose indices run through 0 .. colours-1.
inline imaging::PaletteImage palettePng(int width, int height, int bitDepth, int colours) {
    imaging::PaletteImage png;
    png.width = width;
    png.height = height;
    png.bitDepth = bitDepth;
    // Green, 255 - i, differs for each of up to 256 entries, so no two colours are equal even
    // where red and blue wrap: entry 7 has red 259, stored as 3.
    for (int i = 0; i < colours; ++i)
        png.palette.push_back({static_cast<uint8_t>(i * 37), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 11)});
    // Each index fills three pixels and the pattern moves on by one index per row: with 4 colours,
    // row 1 starts 1 1 1 2 2 2 3 3 3 0. A small image may not reach the last colours. Indices take
    // one byte each, whatever the bit depth.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) png.indices.push_back(static_cast<uint8_t>((x / 3 + y) % colours));
    return png;
}

// Takes each byte as it is, whitespace included; a file that cannot be opened gives an empty
// vector.
inline std::vector<uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Rgb {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // 0xRRGGBB

    // Only the combined index is checked, so x must stay below width: with width 10, at(12, 0) is
    // pixel (2, 1).
    uint32_t at(int x, int y) const { return pixels.at(static_cast<std::size_t>(y) * width + x); }
};

// Any PNG as 0xRRGGBB values, read apart from the project's own reader.
inline Rgb readRgb(const std::filesystem::path& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    EXPECT_TRUE(png_image_begin_read_from_file(&image, path.c_str())) << path;
    // Set after the header is read, which fills in the file's own format, and before
    // PNG_IMAGE_SIZE, which depends on it.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(image));
    // With no background given, libpng blends transparent pixels onto the buffer, which is zeroed,
    // so onto black. The row stride of 0 means rows without padding.
    EXPECT_TRUE(png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) << path;
    Rgb rgb{static_cast<int>(image.width), static_cast<int>(image.height), {}};
    for (size_t i = 0; i + 2 < bytes.size(); i += 3)
        rgb.pixels.push_back(uint32_t{bytes[i]} << 16 | bytes[i + 1] << 8 | bytes[i + 2]);
    return rgb;
}

// An RGBA PNG of 0xAARRGGBB values, written apart from the project's own writer.
inline void writeRgbaPng(const std::filesystem::path& path, int width, int height, const std::vector<uint32_t>& argb) {
    std::vector<uint8_t> bytes;
    // libpng's RGBA has red first and alpha last in memory: 0x80112233 becomes 11 22 33 80.
    for (uint32_t v : argb)
        bytes.insert(bytes.end(), {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v), uint8_t(v >> 24)});
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    // A failure here leaves just this helper; the calling test goes on.
    ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, bytes.data(), 0, nullptr)) << path;
}

inline void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    imaging::writeFileWhole(path, bytes);
}

inline void writeText(const std::string& path, const std::string& text) {
    imaging::writeFileWhole(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// A picture file of another writer's layout: a stand-in viewer image of
// `viewerSize` bytes (never run).
inline std::vector<uint8_t> foreignPictureFile(std::size_t viewerSize, int bits) {
    std::vector<uint8_t> viewer(viewerSize, 0x90);
    // The picture is 24 by 6 and stored raw; callers vary the viewer's size and the colour depth.
    return picturefile::writePictureFile(testsupport::patternImage(24, 6, bits), picturefile::Compression::raw, viewer);
}

}  // namespace selfshow_test
