// Little-endian words and longs in byte buffers, as DOS and the PC's files
// and memory hold them. Freestanding and header-only, so that every part of
// the tree can use it, the 16-bit DOS build included.
//
// `bytes` is anything indexed by byte: a pointer, an array, a span, a vector.
#pragma once
#include <stdint.h>

namespace base {

// The word at `at`. The 16-bit viewer reads its words through this one: a
// pointer by value and no offset keep each read small enough for the
// compiler to inline wherever it stands.
constexpr uint16_t readWord(const uint8_t* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }

template <typename Bytes>
constexpr uint16_t readWord(const Bytes& bytes, uintptr_t offset = 0) {
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[offset]) |
                                 static_cast<uint8_t>(bytes[offset + 1]) << 8);
}

template <typename Bytes>
constexpr uint32_t readLong(const Bytes& bytes, uintptr_t offset = 0) {
    return readWord(bytes, offset) | static_cast<uint32_t>(readWord(bytes, offset + 2)) << 16;
}

template <typename Bytes>
constexpr void writeWord(Bytes&& bytes, uintptr_t offset, uint16_t value) {
    bytes[offset] = static_cast<uint8_t>(value);
    bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
}

template <typename Bytes>
constexpr void writeLong(Bytes&& bytes, uintptr_t offset, uint32_t value) {
    writeWord(bytes, offset, static_cast<uint16_t>(value));
    writeWord(bytes, offset + 2, static_cast<uint16_t>(value >> 16));
}

}  // namespace base
