#include "pc/ground/memory.h"

#include <algorithm>
#include <cstring>

namespace pc {

MemoryBus::MemoryBus(VideoAdapter& adapter, std::vector<uint8_t> videoRom)
    : ram_(Size), adapter_(adapter), videoRom_(std::move(videoRom)) {}

uint8_t MemoryBus::read(uint32_t address) {
    uint8_t value;
    read(address & (Size - 1), &value, 1);
    return value;
}

void MemoryBus::write(uint32_t address, uint8_t value) { write(address & (Size - 1), &value, 1); }

// A word at offset FFFFh takes its high byte from offset 0 of the same
// segment, as the 8086 does.
uint16_t MemoryBus::readWord(FarPointer at) {
    return static_cast<uint16_t>(read(at.linear()) | (read(at.plus(1).linear()) << 8));
}

void MemoryBus::writeWord(FarPointer at, uint16_t value) {
    write(at.linear(), static_cast<uint8_t>(value));
    write(at.plus(1).linear(), static_cast<uint8_t>(value >> 8));
}

void MemoryBus::writeThroughAdapter(uint32_t address, const uint8_t* from, uint32_t count) {
    adapter_.writeMemoryBlock(address, from, count);
}

// ROM past the image that the card carries floats like an empty socket.
void MemoryBus::read(uint32_t address, uint8_t* to, uint32_t count) {
    switch (kindOf(address)) {
        case MemoryKind::Video: adapter_.readMemoryBlock(address, to, count); return;
        case MemoryKind::Rom: {
            uint32_t at = address - RomStart;
            uint32_t romBytes = static_cast<uint32_t>(videoRom_.size());
            uint32_t stored = at < romBytes ? std::min(count, romBytes - at) : 0;
            if (stored > 0) std::memcpy(to, videoRom_.data() + at, stored);
            std::memset(to + stored, VideoAdapter::OpenBus, count - stored);
            return;
        }
        case MemoryKind::Ram: std::memcpy(to, &ram_[address], count); return;
    }
}

void MemoryBus::write(uint32_t address, const uint8_t* from, uint32_t count) {
    switch (kindOf(address)) {
        case MemoryKind::Video: writeVideo(address, from, count); return;
        case MemoryKind::Rom: return;
        case MemoryKind::Ram: std::memmove(&ram_[address], from, count); return;
    }
}

void MemoryBus::fill(uint32_t address, uint8_t value, uint32_t count) {
    switch (kindOf(address)) {
        case MemoryKind::Video: adapter_.fillMemoryBlock(address, value, count); return;
        case MemoryKind::Rom: return;
        case MemoryKind::Ram: std::memset(&ram_[address], value, count); return;
    }
}

// RAM on either side can be handed over in one piece: video memory never
// stores into RAM, and RAM into RAM is memmove unless the destination lies
// inside the source above it. Video to video interleaves reads and writes
// through the latches, so it goes a byte at a time.
void MemoryBus::copyOtherwise(uint32_t to, MemoryKind destination, uint32_t from, MemoryKind source, uint32_t count) {
    bool ramToRam = source == MemoryKind::Ram && destination == MemoryKind::Ram;
    if (ramToRam && to > from && to < from + count) {
        copyByteByByte(to, from, count);
    } else if (source == MemoryKind::Ram) {
        write(to, &ram_[from], count);
    } else if (destination == MemoryKind::Ram) {
        read(from, &ram_[to], count);
    } else {
        copyByteByByte(to, from, count);
    }
}

void MemoryBus::copyByteByByte(uint32_t to, uint32_t from, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) write(to + i, read(from + i));
}

}  // namespace pc
