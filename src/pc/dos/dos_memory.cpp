/*
 * Allocates, frees and resizes guest memory by walking the chain of headers from first_. Headers
 * are read from guest memory afresh on each call and changed as copies, so a change counts only
 * once write puts it back. Freeing just clears the owner; neighbouring free blocks are merged
 * later, when allocate or resize comes to them. create must run first, as it sets first_ and lays
 * down the chain.
 */
#include "pc/dos/dos_memory.h"

#include <algorithm>

namespace pc {

namespace {
constexpr uint16_t TypeAt = 0, OwnerAt = 1, SizeAt = 3;
}  // namespace

std::optional<MemoryBlocks::Header> MemoryBlocks::read(uint32_t at) {
    // The parameter has 32 bits because next() can pass FFFFh and segment - 1u wraps for segment
    // 0; both end here as no header instead of aliasing a low segment.
    if (at > 0xFFFF) return std::nullopt;
    FarPointer header{static_cast<uint16_t>(at), 0};
    uint8_t type = memory_.read(header.linear() + TypeAt);
    if (type != More && type != Last) return std::nullopt;
    return Header{header.segment, type, memory_.readWord(header.plus(OwnerAt)), memory_.readWord(header.plus(SizeAt))};
}

void MemoryBlocks::write(const Header& h) {
    FarPointer header{h.at, 0};
    memory_.write(header.linear() + TypeAt, h.type);
    memory_.writeWord(header.plus(OwnerAt), h.owner);
    memory_.writeWord(header.plus(SizeAt), h.size);
}

void MemoryBlocks::create(uint16_t first, uint16_t systemParagraphs, uint16_t end) {
    first_ = first;
    Header system{first, More, SystemOwner, systemParagraphs};
    auto freeAt = static_cast<uint16_t>(system.next());
    write(system);
    // The header takes one paragraph itself: with first 0700h, 00FEh system paragraphs and end
    // A000h, it lies at 07FFh and its block has 9800h paragraphs.
    write(Header{freeAt, Last, 0, static_cast<uint16_t>(end - freeAt - 1)});
}

bool MemoryBlocks::joinFreeBlocksBehind(Header& h) {
    while (!h.last()) {
        std::optional<Header> next = read(h.next());
        if (!next) return false;
        if (next->owner != 0) return true;
        // The absorbed header's paragraph is gained too: 10h and 20h paragraphs join into 31h.
        uint32_t joined = uint32_t{h.size} + 1 + next->size;
        if (joined > 0xFFFF) return false;
        h.size = static_cast<uint16_t>(joined);
        h.type = next->type;
    }
    return true;
}

void MemoryBlocks::split(Header& h, uint16_t paragraphs) {
    if (h.size <= paragraphs) return;
    // The remainder inherits h.type, so the chain's end stays marked. One spare paragraph gives a
    // free block of size 0.
    write(Header{static_cast<uint16_t>(h.at + 1 + paragraphs), h.type, 0,
                 static_cast<uint16_t>(h.size - paragraphs - 1)});
    h.type = More;
    h.size = paragraphs;
}

// First fit, DOS's default strategy.
MemoryBlocks::Outcome MemoryBlocks::allocate(uint16_t paragraphs, uint16_t owner) {
    uint16_t largest = 0;
    std::optional<Header> h = read(first_);
    while (true) {
        if (!h) return {ChainBroken};
        if (h->owner == 0) {
            if (!joinFreeBlocksBehind(*h)) return {ChainBroken};
            if (h->size >= paragraphs) {
                split(*h, paragraphs);
                h->owner = owner;
                write(*h);
                return {0, static_cast<uint16_t>(h->at + 1), h->size};
            }
            largest = std::max(largest, h->size);
        }
        if (h->last()) return {NotEnoughMemory, 0, largest};
        // The size already counts the joined blocks, so this steps past them although guest memory
        // still shows them apart.
        h = read(h->next());
    }
}

MemoryBlocks::Outcome MemoryBlocks::allocateProgramBlock(uint16_t least, uint16_t most) {
    Outcome block = allocate(most, SystemOwner);
    if (block.error == NotEnoughMemory && block.paragraphs >= least)
        block = allocate(block.paragraphs, SystemOwner);
    if (block.error != 0) return block;
    // The owner is the block's own segment, known only once it is placed, so SystemOwner holds it
    // until here.
    std::optional<Header> h = read(block.segment - 1u);
    h->owner = block.segment;
    write(*h);
    return block;
}

uint16_t MemoryBlocks::release(uint16_t segment) {
    std::optional<Header> h = read(segment - 1u);
    if (!h) return BadBlock;
    h->owner = 0;
    write(*h);
    return 0;
}

// A grow that fails changes nothing.
MemoryBlocks::Outcome MemoryBlocks::resize(uint16_t segment, uint16_t paragraphs) {
    std::optional<Header> h = read(segment - 1u);
    if (!h) return {BadBlock};
    // Joining on a copy leaves the chain untouched when an error returns. A shrink joins first as
    // well, so its remainder and the free blocks behind become one.
    Header grown = *h;
    if (!joinFreeBlocksBehind(grown)) return {ChainBroken};
    if (paragraphs > grown.size) return {NotEnoughMemory, 0, grown.size};
    split(grown, paragraphs);
    write(grown);
    return {0, segment, paragraphs};
}

}  // namespace pc
