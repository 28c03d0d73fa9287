// The chip under a plain VESA BIOS: nothing a program can find by probing,
// only window A, which its own BIOS moves (vesa_bios.h). A VESA BIOS brings
// this chip; the profiles name no chip for it.
#pragma once
#include "pc/adapters/svga_chip.h"

namespace pc {

class VbeWindow final : public SvgaChip {
public:
    // Window A's start, in 4 KB units.
    void setWindow(uint16_t fourKilobyteUnits) {
        start_ = fourKilobyteUnits;
        countBankWrite();
    }
    uint16_t window() const { return start_; }

    uint32_t readWindowBase() const override { return uint32_t{start_} << 12; }
    uint32_t writeWindowBase() const override { return readWindowBase(); }

private:
    uint16_t start_ = 0;
};

}  // namespace pc
