#include "pc/adapters/et4000.h"

namespace pc {

namespace {

// The key: 03h to 3BFh (Hercules compatibility), then A0h to the mode
// control port (3B8h or 3D8h); any other mode control value closes it. In
// this model the key guards the segment select.
// 3CDh segment select:  bits 4-7 read bank | bits 0-3 write bank (64 KB)
// Attribute 16h miscellaneous: all bits kept.
// CRTC 33h extended start address:  bits 4-7 read 0 | bits 0-3 kept
constexpr uint16_t Configuration = 0x3BF, MonoModeControl = 0x3B8, ColourModeControl = 0x3D8;
constexpr uint16_t SegmentSelect = 0x3CD;
constexpr uint8_t KeyFirst = 0x03, KeySecond = 0xA0;
constexpr uint8_t Miscellaneous = 0x16, ExtendedStart = 0x33;

// Key, segment 0, key closed again (the colour text mode control value).
constexpr PortAccess ModeSet[] = {{Configuration, KeyFirst},
                                 {ColourModeControl, KeySecond},
                                 {SegmentSelect, 0x00},
                                 {Configuration, 0x01},
                                 {ColourModeControl, 0x29}};

}  // namespace

const SvgaChipModel Et4000Chip{makeChip<Et4000>, {}, 0x2E, ModeSet};

std::optional<uint8_t> Et4000::readIndexed(VgaRegisterFile file, uint8_t index) {
    if (file == VgaRegisterFile::Attribute && index == Miscellaneous) return miscellaneous_;
    if (file == VgaRegisterFile::Crtc && index == ExtendedStart) return extendedStart_;
    return std::nullopt;
}

bool Et4000::writeIndexed(VgaRegisterFile file, uint8_t index, uint8_t value) {
    if (file == VgaRegisterFile::Attribute && index == Miscellaneous) {
        miscellaneous_ = value;
        return true;
    }
    if (file == VgaRegisterFile::Crtc && index == ExtendedStart) {
        extendedStart_ = value & 0x0F;
        return true;
    }
    return false;
}

bool Et4000::decodesPort(uint16_t port) const {
    return port == Configuration || port == MonoModeControl || port == ColourModeControl || port == SegmentSelect;
}

uint8_t Et4000::readPort(uint16_t port) { return port == SegmentSelect ? segment_ : Floating; }

void Et4000::writePort(uint16_t port, uint8_t value) {
    switch (port) {
        case Configuration: configuration_ = value; return;
        case MonoModeControl:
        case ColourModeControl: keyOpen_ = configuration_ == KeyFirst && value == KeySecond; return;
        case SegmentSelect:
            if (!keyOpen_) return;
            segment_ = value;
            countBankWrite();
            return;
        default: return;
    }
}

}  // namespace pc
