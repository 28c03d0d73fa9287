/*
 * Routes every byte access of the 1 MB address space to plain RAM, the display adapter or the
 * video ROM, chosen by address range. Word accesses are split into two byte accesses, so each half
 * is routed on its own. Both ways in cut the address to 20 bits before choosing.
 */
#include "pc/memory.h"

namespace pc {

namespace {
// An address nothing decodes floats high on the ISA bus.
constexpr uint8_t OpenBus = 0xFF;
}  // namespace

MemoryBus::MemoryBus(VideoAdapter& adapter, std::vector<uint8_t> videoRom)
    : ram_(Size, 0), adapter_(adapter), videoRom_(std::move(videoRom)) {}

MemoryKind MemoryBus::kindOf(uint32_t address) {
    if (address >= VideoStart && address < VideoEnd) return MemoryKind::Video;
    if (address >= RomStart && address < RomEnd) return MemoryKind::Rom;
    return MemoryKind::Ram;
}

uint8_t MemoryBus::read(uint32_t address) {
    // Size is a power of two, so the mask wraps addresses past 1 MB (100010h becomes 00010h) and
    // keeps the index into ram_ in range.
    address &= Size - 1;
    switch (kindOf(address)) {
        case MemoryKind::Video:
            return adapter_.decodesMemory(address) ? adapter_.readMemory(address) : OpenBus;
        case MemoryKind::Rom: {
            uint32_t at = address - RomStart;
            // A ROM shorter than its 32 KB window leaves the rest open: with 16 KB loaded, C4000h
            // gives index 4000h and reads FFh.
            return at < videoRom_.size() ? videoRom_[at] : OpenBus;
        }
        case MemoryKind::Ram: break;
    }
    return ram_[address];
}

void MemoryBus::write(uint32_t address, uint8_t value) {
    address &= Size - 1;
    switch (kindOf(address)) {
        case MemoryKind::Video:
            if (adapter_.decodesMemory(address)) adapter_.writeMemory(address, value);
            return;
        case MemoryKind::Rom: return;
        case MemoryKind::Ram: ram_[address] = value; return;
    }
}

// A word at offset FFFFh takes its high byte from offset 0 of the same
// segment, as the 8086 does.
uint16_t MemoryBus::readWord(FarPointer at) {
    FarPointer high{at.segment, static_cast<uint16_t>(at.offset + 1)};
    return static_cast<uint16_t>(read(at.linear()) | (read(high.linear()) << 8));
}

// The halves may land in different kinds of memory: at 9FFF:000F the low byte goes to RAM at
// 9FFFFh, the high byte to the adapter at A0000h.
void MemoryBus::writeWord(FarPointer at, uint16_t value) {
    FarPointer high{at.segment, static_cast<uint16_t>(at.offset + 1)};
    write(at.linear(), static_cast<uint8_t>(value));
    write(high.linear(), static_cast<uint8_t>(value >> 8));
}

}  // namespace pc
