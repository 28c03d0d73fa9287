// The memory control blocks DOS keeps in guest memory: a chain of 16-byte
// headers, each in the paragraph before its block, 'M' at 0 (more follow) or
// 'Z' (the last), the owner's PSP segment at 1 (0: free), the block's size
// in paragraphs at 3. A block ends where the next header begins.
#pragma once
#include <cstdint>
#include <optional>

#include "pc/ground/memory.h"

namespace pc {

class MemoryBlocks {
public:
    // The DOS error codes (INT 21h's AX with CF set).
    static constexpr uint16_t ChainBroken = 7, NotEnoughMemory = 8, BadBlock = 9;
    // What DOS's own blocks carry as owner.
    static constexpr uint16_t SystemOwner = 0x0008;

    // An allocation or resize: the block's segment and size, or an error
    // and (for NotEnoughMemory) the largest size that would have succeeded.
    struct Outcome {
        uint16_t error = 0;
        uint16_t segment = 0;
        uint16_t paragraphs = 0;
    };

    explicit MemoryBlocks(MemoryBus& memory) : memory_(memory) {}

    // The chain at boot: a block of `systemParagraphs` for DOS from the
    // header at `first`, then all of memory up to `end` free.
    void create(uint16_t first, uint16_t systemParagraphs, uint16_t end);

    // 48h: the first free block that is large enough, cut to size.
    Outcome allocate(uint16_t paragraphs, uint16_t owner);
    // The block for a program that DOS starts, as DOS's EXEC sizes it: `most`
    // paragraphs where a free block holds them (first fit), else the largest
    // free block, all of it, if it holds `least`; else NotEnoughMemory with
    // the largest size. Its PSP heads the block, which it owns.
    Outcome allocateProgramBlock(uint16_t least, uint16_t most);
    // 49h: 0 or an error.
    uint16_t release(uint16_t segment);
    // 4Ah: shrinks in place, or grows into the free blocks behind.
    Outcome resize(uint16_t segment, uint16_t paragraphs);

private:
    struct Header {
        uint16_t at;  // the header's segment; its block starts at at + 1
        uint8_t type;
        uint16_t owner;
        uint16_t size;
        uint32_t next() const { return uint32_t{at} + 1 + size; }
        bool last() const { return type == Last; }
    };
    static constexpr uint8_t More = 'M', Last = 'Z';

    // Nothing where no header is: the chain is broken.
    std::optional<Header> read(uint32_t at);
    void write(const Header& header);
    // The free blocks behind `header` join it, in `header` only (nothing
    // is written); false where the chain is broken.
    bool joinFreeBlocksBehind(Header& header);
    // `header` keeps `paragraphs`; what is left becomes a free block behind.
    void split(Header& header, uint16_t paragraphs);

    MemoryBus& memory_;
    uint16_t first_ = 0;
};

}  // namespace pc
