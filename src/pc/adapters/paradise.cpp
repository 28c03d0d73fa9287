#include "pc/adapters/paradise.h"

#include "pc/adapters/vga_ports.h"

namespace pc {

namespace {

// GC 09h, PR0A, bank:  bit 7 unused | bits 0-6 window base in 4 KB units
// GC 0Fh, PR5, lock:   bits 3-7 kept | bits 0-2 101b unlocks PR0A-PR4
constexpr uint8_t Bank = 0x09, Lock = 0x0F;
constexpr uint8_t UnlockValue = 0x05, UnlockBits = 0x07;
constexpr uint32_t BankUnit = 0x1000;

constexpr RomText Texts[] = {{0x7D, "VGA="}};
// Unlock, bank 0, lock again: the BIOS leaves the registers as it found them.
using vga_ports::GraphicsIndex, vga_ports::GraphicsData;
constexpr PortAccess ModeSet[] = {{GraphicsIndex, Lock}, {GraphicsData, UnlockValue}, {GraphicsIndex, Bank},
                                 {GraphicsData, 0x00}, {GraphicsIndex, Lock},        {GraphicsData, 0x00}};

}  // namespace

const SvgaChipModel ParadiseChip{makeChip<Paradise>, Texts, 0x5F, ModeSet};

bool Paradise::unlocked() const { return (lock_ & UnlockBits) == UnlockValue; }

// Locked, PR0A reads 0 and keeps what it held.
std::optional<uint8_t> Paradise::readIndexed(VgaRegisterFile file, uint8_t index) {
    if (file != VgaRegisterFile::Graphics) return std::nullopt;
    if (index == Lock) return lock_;
    if (index == Bank) return unlocked() ? bank_ : 0x00;
    return std::nullopt;
}

bool Paradise::writeIndexed(VgaRegisterFile file, uint8_t index, uint8_t value) {
    if (file != VgaRegisterFile::Graphics) return false;
    if (index == Lock) {
        lock_ = value;
        return true;
    }
    if (index == Bank) {
        if (unlocked()) {
            bank_ = value & 0x7F;
            countBankWrite();
        }
        return true;
    }
    return false;
}

uint32_t Paradise::readWindowBase() const { return bank_ * BankUnit; }

}  // namespace pc
