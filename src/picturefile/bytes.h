// Little-endian words and longs in byte buffers, for every host-side reader
// and writer of DOS files (the freestanding viewer core reads its own).
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

namespace picturefile {

inline uint16_t readWord(std::span<const uint8_t> bytes, std::size_t offset) {
    return static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

inline uint32_t readLong(std::span<const uint8_t> bytes, std::size_t offset) {
    return readWord(bytes, offset) | static_cast<uint32_t>(readWord(bytes, offset + 2)) << 16;
}

inline void writeWord(std::span<uint8_t> bytes, std::size_t offset, uint16_t value) {
    bytes[offset] = static_cast<uint8_t>(value);
    bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
}

inline void writeLong(std::span<uint8_t> bytes, std::size_t offset, uint32_t value) {
    writeWord(bytes, offset, static_cast<uint16_t>(value));
    writeWord(bytes, offset + 2, static_cast<uint16_t>(value >> 16));
}

}  // namespace picturefile
