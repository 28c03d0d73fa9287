// The Trident 8900: an identification at sequencer 0Bh whose read switches
// the chip to its new register set, and the bank in new-mode sequencer 0Eh.
#pragma once
#include "pc/adapters/svga_chip.h"

namespace pc {

class Trident final : public SvgaChip {
public:
    static constexpr uint8_t Identification = 0x04;

    std::optional<uint8_t> readIndexed(VgaRegisterFile file, uint8_t index) override;
    bool writeIndexed(VgaRegisterFile file, uint8_t index, uint8_t value) override;
    uint32_t readWindowBase() const override;
    uint32_t writeWindowBase() const override { return readWindowBase(); }

private:
    bool newMode_ = false;
    uint8_t modeControl1_ = 0;  // new-mode 0Eh, as stored
    uint8_t modeControl2_ = 0;  // old-mode 0Eh
};

extern const SvgaChipModel TridentChip;

}  // namespace pc
