// The real-mode address space: 1 MB, with A0000h-BFFFFh going to the display
// adapter and C0000h-C7FFFh to its video ROM.
#pragma once
#include <cstdint>
#include <vector>

#include "pc/adapters/adapter.h"

namespace pc {

struct FarPointer {
    uint16_t segment = 0;
    uint16_t offset = 0;
    uint32_t linear() const { return ((static_cast<uint32_t>(segment) << 4) + offset) & 0xFFFFF; }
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

    static MemoryKind kindOf(uint32_t address);

    uint8_t read(uint32_t address);
    void write(uint32_t address, uint8_t value);
    uint16_t readWord(FarPointer at);
    void writeWord(FarPointer at, uint16_t value);

    // Plain RAM, for the BIOS data area, the PSP and the load image.
    uint8_t* ram(uint32_t address) { return &ram_[address]; }

private:
    std::vector<uint8_t> ram_;
    VideoAdapter& adapter_;
    std::vector<uint8_t> videoRom_;
};

}  // namespace pc
