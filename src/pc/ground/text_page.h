// A text screen as the adapter's CRT controller scans it: the character and
// attribute bytes of each cell and what the adapter makes of an attribute.
// The adapter reads it out; the monitor (pc/machine/monitor.h) draws the glyphs.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

namespace pc {

struct TextPage {
    int columns = 0, rows = 0;
    int cellWidth = 8, cellHeight = 8;  // dots and scan lines of one character cell
    // 9-dot cells: the line-graphics characters C0h-DFh repeat their 8th
    // dot in the 9th, the others leave it background.
    bool lineGraphics = false;
    // Attribute bit 7 blinks the character; otherwise it brightens the
    // background.
    bool blink = false;
    // MDA attributes (normal, intense, underline, reverse, hidden) in
    // colours 0 (dark), 7 (normal) and 15 (intense); otherwise the attribute
    // nibbles pick colours, foreground low, background high.
    bool monochrome = false;
    std::array<uint32_t, 16> colours{};  // 0xRRGGBB
    std::vector<uint8_t> characters, attributes;  // row-major, columns x rows
};

}  // namespace pc
