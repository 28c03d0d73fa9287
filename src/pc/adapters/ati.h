// The ATI VGA Wonder: extended registers behind an index/data port pair
// whose address its ROM gives at C000h:0010h, and "761295520" in its ROM.
#pragma once
#include <array>

#include "pc/adapters/svga_chip.h"

namespace pc {

class Ati final : public SvgaChip {
public:
    static constexpr uint16_t ExtendedPort = 0x1CE;

    bool decodesPort(uint16_t port) const override;
    uint8_t readPort(uint16_t port) override;
    void writePort(uint16_t port, uint8_t value) override;
    uint32_t readWindowBase() const override;
    uint32_t writeWindowBase() const override { return readWindowBase(); }

private:
    uint8_t index_ = 0;
    std::array<uint8_t, 256> registers_{};
};

extern const SvgaChipModel AtiChip;

}  // namespace pc
