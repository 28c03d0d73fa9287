// Input files for the command tests.
#pragma once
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
    for (int i = 0; i < colours; ++i)
        png.palette.push_back({static_cast<uint8_t>(i * 37), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 11)});
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) png.indices.push_back(static_cast<uint8_t>((x / 3 + y) % colours));
    return png;
}

inline std::vector<uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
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
    return picturefile::writePictureFile(testsupport::patternImage(24, 6, bits), picturefile::Compression::raw, viewer);
}

}  // namespace selfshow_test
