// The processor's memory and port accesses. Conventional RAM is read and
// written in place; video memory, the ROM and ports go through the machine,
// which charges them and keeps its record.
#include <x86emu.h>

#include <cstring>

#include "pc/cpu/x86_processor.h"

namespace pc {

namespace {

unsigned sizeOf(unsigned type) {
    switch (type & 0xFF) {
        case X86EMU_MEMIO_16: return 2;
        case X86EMU_MEMIO_32: return 4;
        default: return 1;
    }
}

// Wholly in conventional RAM. A 32-bit address near 4 GB (the library
// passes those on) must not wrap its end round to a low address.
bool inLowRam(uint32_t address, unsigned size) { return uint64_t{address} + size <= MemoryBus::VideoStart; }

FarPointer farOf(uint32_t linear) { return {static_cast<uint16_t>(linear >> 4), static_cast<uint16_t>(linear & 0xF)}; }

// Loads and stores of the access's own width: a byte copied into a wider
// stack slot and read back whole stalls the host's store forwarding, and
// the code fetches are mostly bytes.
uint32_t load(const uint8_t* at, unsigned size) {
    switch (size) {
        case 1: return at[0];
        case 2: {
            uint16_t v;
            std::memcpy(&v, at, 2);
            return v;
        }
        default: {
            uint32_t v;
            std::memcpy(&v, at, 4);
            return v;
        }
    }
}

void store(uint8_t* at, unsigned size, uint32_t value) {
    switch (size) {
        case 1: at[0] = static_cast<uint8_t>(value); break;
        case 2: {
            uint16_t v = static_cast<uint16_t>(value);
            std::memcpy(at, &v, 2);
            break;
        }
        default: std::memcpy(at, &value, 4); break;
    }
}

}  // namespace

// The program's own loads and stores of conventional memory count outside
// its PSP and image (code fetches, the library's looks at code, and the
// processor's interrupt frames not).
unsigned X86Processor::accessMemory(uint32_t address, uint32_t* value, unsigned type) {
    unsigned size = sizeOf(type);
    unsigned kind = type & ~0xFFu;
    // Code fetches from RAM, most of all accesses, first and unaudited.
    if (kind == X86EMU_MEMIO_X && inLowRam(address, size)) {
        *value = load(ram_ + address, size);
        return 0;
    }
    bool programAccess = (type & 0xFF) != X86EMU_MEMIO_8_NOPERM;
    try {
        switch (kind) {
            case X86EMU_MEMIO_R:
            case X86EMU_MEMIO_X: *value = read(address, size, programAccess && kind == X86EMU_MEMIO_R); break;
            case X86EMU_MEMIO_W: write(address, size, *value); break;
            case X86EMU_MEMIO_I:
                ++effects_;
                *value = in(static_cast<uint16_t>(address), size);
                break;
            case X86EMU_MEMIO_O:
                ++effects_;
                out(static_cast<uint16_t>(address), size, *value);
                break;
        }
    } catch (...) {
        keepException();
    }
    return 0;
}

uint32_t X86Processor::read(uint32_t address, unsigned size, bool audited) {
    if (inLowRam(address, size)) {
        uint32_t value = load(ram_ + address, size);
        if (audited) machine_.record().ramReadsOutsideProgram += size - program_.overlap(address, size);
        return value;
    }
    ++effects_;  // beyond RAM, reads may see what time changes
    uint32_t value = 0;
    for (unsigned i = 0; i < size; ++i) {
        uint32_t linear = (address + i) & (MemoryBus::Size - 1);
        uint8_t byte;
        if (MemoryBus::kindOf(linear) == MemoryKind::Ram) {
            byte = ram_[linear];
            if (audited && !program_.contains(linear)) ++machine_.record().ramReadsOutsideProgram;
        } else {
            byte = machine_.readByte(farOf(linear));
        }
        value |= static_cast<uint32_t>(byte) << (8 * i);
    }
    return value;
}

void X86Processor::write(uint32_t address, unsigned size, uint32_t value) {
    ++effects_;
    if (inLowRam(address, size)) {
        store(ram_ + address, size, value);
        markMayHoldCode(address, size);
        machine_.record().ramWrites += size - program_.overlap(address, size);
        return;
    }
    for (unsigned i = 0; i < size; ++i) {
        uint32_t linear = (address + i) & (MemoryBus::Size - 1);
        uint8_t byte = static_cast<uint8_t>(value >> (8 * i));
        if (MemoryBus::kindOf(linear) == MemoryKind::Ram) {
            ram_[linear] = byte;
            markMayHoldCode(linear, 1);
            if (!program_.contains(linear)) ++machine_.record().ramWrites;
        } else {
            machine_.writeByte(farOf(linear), byte);
        }
    }
}

// A word or doubleword port access is that many byte accesses upward, as
// the ISA bus splits them for 8-bit cards.
uint32_t X86Processor::in(uint16_t port, unsigned size) {
    uint32_t value = 0;
    for (unsigned i = 0; i < size; ++i) value |= static_cast<uint32_t>(machine_.in(static_cast<uint16_t>(port + i))) << (8 * i);
    return value;
}

void X86Processor::out(uint16_t port, unsigned size, uint32_t value) {
    for (unsigned i = 0; i < size; ++i) machine_.out(static_cast<uint16_t>(port + i), static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace pc
