// The processor registers a BIOS routine takes and gives, for the routines
// that programs reach by a far call or an interrupt.
#pragma once
#include <cstdint>

namespace pc {

struct Registers {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0;

    uint8_t ah() const { return static_cast<uint8_t>(ax >> 8); }
    uint8_t bh() const { return static_cast<uint8_t>(bx >> 8); }
    uint8_t bl() const { return static_cast<uint8_t>(bx); }
};

}  // namespace pc
