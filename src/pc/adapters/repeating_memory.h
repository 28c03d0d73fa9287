// Adapter memory that repeats through its address window: the offset into
// the window, modulo the memory's size, picks the byte. Blocks are split
// where they wrap round, so a block longer than the memory stores over its
// own start, as byte stores would.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>

namespace pc {

inline void storeRepeating(std::span<uint8_t> memory, uint32_t offset, const uint8_t* from, uint32_t count) {
    while (count > 0) {
        uint32_t size = static_cast<uint32_t>(memory.size());  // at most the 1 MB address space
        uint32_t at = offset % size;
        uint32_t run = std::min(count, size - at);
        std::memcpy(memory.data() + at, from, run);
        offset += run;
        from += run;
        count -= run;
    }
}

inline void loadRepeating(std::span<const uint8_t> memory, uint32_t offset, uint8_t* to, uint32_t count) {
    while (count > 0) {
        uint32_t size = static_cast<uint32_t>(memory.size());  // at most the 1 MB address space
        uint32_t at = offset % size;
        uint32_t run = std::min(count, size - at);
        std::memcpy(to, memory.data() + at, run);
        offset += run;
        to += run;
        count -= run;
    }
}

}  // namespace pc
