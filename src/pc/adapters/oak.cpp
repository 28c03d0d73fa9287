#include "pc/adapters/oak.h"

namespace pc {

namespace {

// 3DEh index:  bits 5-7 read as 010b | bits 0-4 register
// 3DFh data. Register 11h, bank:  bits 4-7 write bank | bits 0-3 read bank (64 KB)
constexpr uint16_t IndexPort = 0x3DE, DataPort = 0x3DF;
constexpr uint8_t IndexBits = 0x1F, IndexReadsAs = 0x40;
constexpr uint8_t Bank = 0x11;

constexpr PortAccess ModeSet[] = {{IndexPort, Bank}, {DataPort, 0x00}};

}  // namespace

const SvgaChipModel OakChip{makeChip<Oak>, {}, 0x53, ModeSet};

bool Oak::decodesPort(uint16_t port) const { return port == IndexPort || port == DataPort; }

uint8_t Oak::readPort(uint16_t port) {
    return port == IndexPort ? static_cast<uint8_t>(index_ | IndexReadsAs) : registers_[index_];
}

void Oak::writePort(uint16_t port, uint8_t value) {
    if (port == IndexPort) {
        index_ = value & IndexBits;
        return;
    }
    registers_[index_] = value;
    if (index_ == Bank) countBankWrite();
}

uint32_t Oak::readWindowBase() const { return uint32_t(registers_[Bank] & 0x0F) << 16; }
uint32_t Oak::writeWindowBase() const { return uint32_t(registers_[Bank] >> 4) << 16; }

}  // namespace pc
