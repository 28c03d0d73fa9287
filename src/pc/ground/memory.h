// The real-mode address space: 1 MB, with A0000h-BFFFFh going to the display
// adapter and C0000h-C7FFFh to its video ROM.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "pc/ground/video_adapter.h"
#include "pc/ground/zeroed_bytes.h"

namespace pc {

struct FarPointer {
    uint16_t segment = 0;
    uint16_t offset = 0;
    uint32_t linear() const { return ((static_cast<uint32_t>(segment) << 4) + offset) & 0xFFFFF; }
    // `n` bytes on, the offset wrapping inside the segment.
    FarPointer plus(uint32_t n) const { return {segment, static_cast<uint16_t>(offset + n)}; }
    bool operator==(const FarPointer&) const = default;
};

enum class MemoryKind { Ram, Video, Rom };

class MemoryBus {
public:
    static constexpr uint32_t Size = 0x100000;
    static constexpr uint32_t VideoStart = 0xA0000, VideoEnd = 0xC0000;
    static constexpr uint32_t RomStart = 0xC0000, RomEnd = 0xC8000;

    // `videoRom` may be empty: then nothing answers at C0000h.
    MemoryBus(VideoAdapter& adapter, std::vector<uint8_t> videoRom);

    static MemoryKind kindOf(uint32_t address) {
        if (address >= VideoStart && address < VideoEnd) return MemoryKind::Video;
        if (address >= RomStart && address < RomEnd) return MemoryKind::Rom;
        return MemoryKind::Ram;
    }
    // The first address past `address` that belongs to another kind of
    // memory, or the end of the address space.
    static uint32_t regionEnd(uint32_t address) {
        if (address < VideoStart) return VideoStart;
        if (address < VideoEnd) return VideoEnd;
        if (address < RomEnd) return RomEnd;
        return Size;
    }
    // How many of `count` bytes from `at` lie in one kind of memory without
    // the offset wrapping: the part that one block access can serve.
    static uint32_t runLength(FarPointer at, uint32_t count) {
        uint32_t linear = at.linear();
        return std::min({count, 0x10000u - at.offset, regionEnd(linear) - linear});
    }

    uint8_t read(uint32_t address);
    void write(uint32_t address, uint8_t value);
    uint16_t readWord(FarPointer at);
    void writeWord(FarPointer at, uint16_t value);

    // Blocks of linear addresses [address, address + count) inside one kind
    // of memory (see runLength), with the effect of that many byte accesses
    // in ascending order.
    void read(uint32_t address, uint8_t* to, uint32_t count);
    void write(uint32_t address, const uint8_t* from, uint32_t count);
    void fill(uint32_t address, uint8_t value, uint32_t count);
    // `to` and `from` may each be of any kind, as given (the caller has
    // worked them out); a destination that overlaps the source above it sees
    // its own stores, as a byte loop would.
    // RAM into video memory, a picture on its way to the screen, goes
    // straight to the adapter.
    void copy(uint32_t to, MemoryKind destination, uint32_t from, MemoryKind source, uint32_t count) {
        if (source == MemoryKind::Ram && destination == MemoryKind::Video) return writeVideo(to, &ram_[from], count);
        copyOtherwise(to, destination, from, source, count);
    }

    // Plain RAM, for the BIOS data area, the PSP and the load image.
    uint8_t* ram(uint32_t address) { return &ram_[address]; }

private:
    // Stores into video memory: where the adapter's stores are plain, here;
    // elsewhere through the adapter.
    void writeVideo(uint32_t address, const uint8_t* from, uint32_t count) {
        if (uint8_t* at = adapter_.plainStoresAt(address, count)) std::memcpy(at, from, count);
        else writeThroughAdapter(address, from, count);
    }
    void writeThroughAdapter(uint32_t address, const uint8_t* from, uint32_t count);
    void copyOtherwise(uint32_t to, MemoryKind destination, uint32_t from, MemoryKind source, uint32_t count);
    void copyByteByByte(uint32_t to, uint32_t from, uint32_t count);

    ZeroedBytes ram_;
    VideoAdapter& adapter_;
    std::vector<uint8_t> videoRom_;
};

}  // namespace pc
