// PNG files: screenshots out, palette pictures in and out.
// Errors are FileError naming the file.
#pragma once
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace imaging {

struct PngColour {
    uint8_t red = 0, green = 0, blue = 0;
    bool operator==(const PngColour&) const = default;
};

// A palette picture: one index per pixel (top line first) into `palette`;
// bitDepth is the PNG's: 1, 2, 4 or 8.
struct PaletteImage {
    int width = 0;
    int height = 0;
    int bitDepth = 8;
    std::vector<uint8_t> indices;
    std::vector<PngColour> palette;
};

// `pixels` holds width x height values 0xRRGGBB. Pixels of 256 colours or
// fewer are stored as a palette PNG of the smallest depth that holds them
// (smaller and quicker to write), others as true colour.
void writeRgbPng(const std::filesystem::path&, int width, int height, std::span<const uint32_t> pixels);

// `indices` holds width x height indices into `palette` (0xRRGGBB values,
// at most 256): the same file as writeRgbPng makes of the pixels
// palette[index], without looking each pixel's colour up. An index outside
// the palette is a FileError.
void writeIndexedPng(const std::filesystem::path&, int width, int height, std::span<const uint8_t> indices,
                     std::span<const uint32_t> palette);

// Writes at image.bitDepth with image.palette (at most 2^bitDepth entries).
void writePalettePng(const std::filesystem::path&, const PaletteImage& image);

// Reads a palette PNG of bit depth 1, 2, 4 or 8; other PNGs are refused.
// From a file, or from its bytes already read (`name` for messages).
PaletteImage readPalettePng(const std::filesystem::path&);
PaletteImage readPalettePng(const std::filesystem::path& name, std::span<const uint8_t> bytes);

// What libpng finds wrong in a PNG that another decoder refused, in the
// user's terms ("the file ends early"): its first error, or else its first
// warning; empty when it finds nothing.
std::string pngDamage(const std::filesystem::path& name, std::span<const uint8_t> bytes);

}  // namespace imaging
