// The Oak Technology super VGA: extended registers behind 3DEh/3DFh, whose
// index register reads back with bit 6 set.
#pragma once
#include <array>

#include "pc/adapters/svga_chip.h"

namespace pc {

class Oak final : public SvgaChip {
public:
    bool decodesPort(uint16_t port) const override;
    uint8_t readPort(uint16_t port) override;
    void writePort(uint16_t port, uint8_t value) override;
    uint32_t readWindowBase() const override;
    uint32_t writeWindowBase() const override;

private:
    uint8_t index_ = 0;
    std::array<uint8_t, 32> registers_{};
};

extern const SvgaChipModel OakChip;

}  // namespace pc
