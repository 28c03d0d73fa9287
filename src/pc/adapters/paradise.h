// The Paradise (Western Digital) super VGA: its bank and lock registers at
// graphics controller indexes the VGA leaves free, and "VGA=" in its ROM.
#pragma once
#include "pc/adapters/svga_chip.h"

namespace pc {

class Paradise final : public SvgaChip {
public:
    std::optional<uint8_t> readIndexed(VgaRegisterFile file, uint8_t index) override;
    bool writeIndexed(VgaRegisterFile file, uint8_t index, uint8_t value) override;
    uint32_t readWindowBase() const override;
    uint32_t writeWindowBase() const override { return readWindowBase(); }

private:
    bool unlocked() const;

    uint8_t bank_ = 0;  // GC 09h
    uint8_t lock_ = 0;  // GC 0Fh
};

extern const SvgaChipModel ParadiseChip;

}  // namespace pc
