// A Linux console font (PSF, version 1 or 2, gzip'd or not): bitmaps of
// 8-dot-wide glyphs of one height, found through the font's Unicode table.
#pragma once
#include <cstdint>
#include <filesystem>
#include <span>
#include <unordered_map>
#include <vector>

namespace imaging {

class ConsoleFont {
public:
    // Throws FileError naming the file when it cannot be read, is not a PSF
    // font, has no Unicode table or is not 8 dots wide.
    static ConsoleFont load(const std::filesystem::path& path);

    int height() const { return height_; }
    // The glyph's rows, top first, one byte each with the leftmost dot in
    // bit 7; empty when the font has no glyph for the code point.
    std::span<const uint8_t> glyph(char32_t codePoint) const;

private:
    int height_ = 0;
    std::vector<uint8_t> bitmaps_;  // glyph after glyph, height_ bytes each
    std::unordered_map<char32_t, uint32_t> glyphOf_;
};

}  // namespace imaging
