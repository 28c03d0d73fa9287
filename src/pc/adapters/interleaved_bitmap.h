// The one-bit graphics of the CGA's 640-dot mode and of the Hercules card,
// both driven by a 6845: 16 dots (two bytes) a character clock, the high bit
// leftmost, and scan line n of every character row n x 2000h into the memory,
// so that the banks interleave the lines. Addresses repeat through the memory.
#pragma once
#include <cstdint>
#include <span>

#include "pc/adapters/colours.h"
#include "pc/adapters/crtc6845.h"
#include "pc/ground/screen.h"

namespace pc {

// The CRTC's start address counts words from `page`; set dots show `lit`,
// clear ones black (an adapter with its video signal off passes Black):
// the screen's palette is black and `lit`.
inline Screen renderInterleavedBitmap(std::span<const uint8_t> memory, uint32_t page, const Crtc6845& crtc,
                                      uint32_t lit) {
    constexpr uint32_t ScanLineBank = 0x2000;
    int bytesPerRow = crtc.charactersPerRow() * 2;
    int linesPerRow = crtc.linesPerRow();
    Screen screen(bytesPerRow * 8, crtc.rows() * linesPerRow, {Black, lit});
    uint32_t start = page + crtc.startAddress() * 2u;
    for (int y = 0; y < screen.height; ++y) {
        uint32_t rowStart = start + (y % linesPerRow) * ScanLineBank + (y / linesPerRow) * bytesPerRow;
        for (int x = 0; x < screen.width; ++x) {
            uint8_t byte = memory[(rowStart + x / 8) % memory.size()];
            screen.setIndex(x, y, (byte >> (7 - x % 8)) & 1);
        }
    }
    return screen;
}

}  // namespace pc
