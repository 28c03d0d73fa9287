// The Tseng Labs ET4000: a key that opens its extended registers, the
// segment select at 3CDh, and two registers the probe finds: attribute 16h
// and CRTC 33h.
#pragma once
#include "pc/adapters/svga_chip.h"

namespace pc {

class Et4000 final : public SvgaChip {
public:
    std::optional<uint8_t> readIndexed(VgaRegisterFile file, uint8_t index) override;
    bool writeIndexed(VgaRegisterFile file, uint8_t index, uint8_t value) override;
    bool decodesPort(uint16_t port) const override;
    uint8_t readPort(uint16_t port) override;
    void writePort(uint16_t port, uint8_t value) override;
    uint32_t readWindowBase() const override { return uint32_t(segment_ >> 4) << 16; }
    uint32_t writeWindowBase() const override { return uint32_t(segment_ & 0x0F) << 16; }

private:
    uint8_t configuration_ = 0;  // 3BFh
    bool keyOpen_ = false;
    uint8_t segment_ = 0;        // 3CDh
    uint8_t miscellaneous_ = 0;  // attribute 16h
    uint8_t extendedStart_ = 0;  // CRTC 33h
};

extern const SvgaChipModel Et4000Chip;

}  // namespace pc
