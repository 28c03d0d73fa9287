// The Motorola 6845 CRT controller of the CGA, MDA and Hercules cards: an
// index port and a data port in front of 18 write-only registers.
#pragma once
#include <array>
#include <cstdint>

namespace pc {

struct Crtc6845 {
    // 01h horizontal displayed (characters), 06h vertical displayed (rows),
    // 09h maximum scan line address (lines per row - 1), 0Ch/0Dh start address.
    static constexpr int HorizontalDisplayed = 1, VerticalDisplayed = 6, MaxScanLine = 9;
    static constexpr int StartHigh = 12, StartLow = 13;

    uint8_t index = 0;
    std::array<uint8_t, 18> registers{};

    void writeIndex(uint8_t value) { index = value & 0x1F; }
    void writeData(uint8_t value) {
        if (index < registers.size()) registers[index] = value;
    }
    int charactersPerRow() const { return registers[HorizontalDisplayed]; }
    int rows() const { return registers[VerticalDisplayed]; }
    int linesPerRow() const { return (registers[MaxScanLine] & 0x1F) + 1; }
    uint16_t startAddress() const {
        return static_cast<uint16_t>((registers[StartHigh] & 0x3F) << 8 | registers[StartLow]);
    }
};

}  // namespace pc
