#include "pc/adapters/trident.h"

#include "pc/adapters/vga_ports.h"

namespace pc {

namespace {

// Sequencer 0Bh, version: reads give the chip's identification (this model
// is an 8900 answering 04h) and select the new register set; writes select
// the old one.
// Sequencer 0Eh, new mode control 1:  bits 4-7 kept | bits 0-3 64 KB bank,
// stored with bit 1 inverted (a write of bank XOR 02h selects bank).
// Sequencer 0Eh, old mode control 2: kept, no bank.
constexpr uint8_t Version = 0x0B, ModeControl = 0x0E;
constexpr uint8_t InvertedBankBit = 0x02;

// A read of 0Bh for the new register set, then bank 0.
constexpr PortAccess ModeSet[] = {
    {vga_ports::SequencerIndex, Version}, {vga_ports::SequencerData, 0x00, true},
    {vga_ports::SequencerIndex, ModeControl}, {vga_ports::SequencerData, InvertedBankBit}};

}  // namespace

const SvgaChipModel TridentChip{makeChip<Trident>, {}, 0x5D, ModeSet};

std::optional<uint8_t> Trident::readIndexed(VgaRegisterFile file, uint8_t index) {
    if (file != VgaRegisterFile::Sequencer) return std::nullopt;
    if (index == Version) {
        newMode_ = true;
        return Identification;
    }
    if (index == ModeControl) return newMode_ ? modeControl1_ : modeControl2_;
    return std::nullopt;
}

bool Trident::writeIndexed(VgaRegisterFile file, uint8_t index, uint8_t value) {
    if (file != VgaRegisterFile::Sequencer) return false;
    if (index == Version) {
        newMode_ = false;
        return true;
    }
    if (index != ModeControl) return false;
    if (newMode_) {
        modeControl1_ = static_cast<uint8_t>(value ^ InvertedBankBit);
        countBankWrite();
    } else {
        modeControl2_ = value;
    }
    return true;
}

uint32_t Trident::readWindowBase() const { return uint32_t(modeControl1_ & 0x0F) << 16; }

}  // namespace pc
