#include "pc/adapters/ati.h"

namespace pc {

namespace {

// 1CEh index, 1CFh data. Extended register B2h:
//   bits 5-7 kept | bits 1-4 64 KB bank, reads and writes | bit 0 kept
constexpr uint8_t BankRegister = 0xB2;
constexpr uint8_t BankBits = 0x1E;

constexpr RomText Texts[] = {{0x10, std::string_view("\xCE\x01", 2)}, {0x31, "761295520"}};
constexpr PortAccess ModeSet[] = {{Ati::ExtendedPort, BankRegister}, {Ati::ExtendedPort + 1, 0x00}};

}  // namespace

const SvgaChipModel AtiChip{makeChip<Ati>, Texts, 0x62,
                            ModeSet};

bool Ati::decodesPort(uint16_t port) const { return port == ExtendedPort || port == ExtendedPort + 1; }

uint8_t Ati::readPort(uint16_t port) { return port == ExtendedPort ? index_ : registers_[index_]; }

void Ati::writePort(uint16_t port, uint8_t value) {
    if (port == ExtendedPort) {
        index_ = value;
        return;
    }
    registers_[index_] = value;
    if (index_ == BankRegister) countBankWrite();
}

uint32_t Ati::readWindowBase() const { return uint32_t((registers_[BankRegister] & BankBits) >> 1) << 16; }

}  // namespace pc
