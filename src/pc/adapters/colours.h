// How monitors turn the adapters' colour signals into light.
#pragma once
#include <cstdint>

namespace pc {

constexpr uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) { return r << 16 | g << 8 | b; }

constexpr uint32_t White = 0xFFFFFF;
constexpr uint32_t Black = 0x000000;

// The monochrome monitor's two levels of light: normal and intense.
constexpr uint32_t MonochromeNormal = 0xAAAAAA;
constexpr uint32_t MonochromeIntense = 0xFFFFFF;

// A 6-bit DAC component at full 8-bit scale.
constexpr uint32_t dacLevel(uint8_t v) {
    v &= 0x3F;
    return static_cast<uint32_t>(v << 2 | v >> 4);
}

// EGA colour on the enhanced colour display (350 lines), 6 bits:
//   bit 5 r | bit 4 g | bit 3 b | bit 2 R | bit 1 G | bit 0 B
// lower case secondary (one third), upper case primary (two thirds).
constexpr uint32_t enhancedDisplayColour(uint8_t c) {
    auto level = [c](int primary, int secondary) -> uint32_t {
        return 0x55u * (2u * ((c >> primary) & 1u) + ((c >> secondary) & 1u));
    };
    return rgb(level(2, 5), level(1, 4), level(0, 3));
}

// IRGB on a CGA-type colour monitor (also the EGA's 200-line modes, where
// bit 4 of the colour is the intensity):
//   bit 3 I | bit 2 R | bit 1 G | bit 0 B
// The monitor turns dark yellow into brown.
constexpr uint32_t irgbColour(uint8_t irgb) {
    uint32_t i = (irgb >> 3) & 1u;
    auto level = [irgb, i](int bit) -> uint32_t { return 0xAAu * ((irgb >> bit) & 1u) + 0x55u * i; };
    uint32_t green = (irgb & 0x0F) == 0x06 ? 0x55u : level(1);
    return rgb(level(2), green, level(0));
}

}  // namespace pc
