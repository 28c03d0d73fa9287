// The BIOS and DOS services as a program calls them: an INT with registers,
// and the buffers they take and give in guest memory.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "pc/machine/machine.h"

namespace pctest {

// Free conventional memory, away from DOS, the BIOS and any loaded program.
constexpr uint16_t BufferSegment = 0x3000;

inline pc::Registers interrupt(pc::Machine& machine, uint8_t vector, pc::Registers r) {
    machine.callVector(vector, r);
    return r;
}

inline void poke(pc::Machine& machine, pc::FarPointer at, std::string_view bytes) {
    for (size_t i = 0; i < bytes.size(); ++i)
        machine.memory().write(at.plus(static_cast<uint32_t>(i)).linear(), static_cast<uint8_t>(bytes[i]));
}

inline std::vector<uint8_t> peek(pc::Machine& machine, pc::FarPointer at, uint32_t count) {
    std::vector<uint8_t> bytes(count);
    for (uint32_t i = 0; i < count; ++i) bytes[i] = machine.memory().read(at.plus(i).linear());
    return bytes;
}

// INT 16h 00h and 01h (ZF clear when a key waits), INT 1Ah 00h (CX:DX).
inline uint16_t readKey(pc::Machine& machine) { return interrupt(machine, 0x16, {0x0000}).ax; }
inline std::optional<uint16_t> checkKey(pc::Machine& machine) {
    pc::Registers r = interrupt(machine, 0x16, {0x0100});
    if (r.zero()) return std::nullopt;
    return r.ax;
}
inline uint32_t readTickCount(pc::Machine& machine) {
    pc::Registers r = interrupt(machine, 0x1A, {0x0000});
    return static_cast<uint32_t>(r.cx) << 16 | r.dx;
}

// INT 21h 25h (DS:DX) and 35h (ES:BX).
inline void setVector(pc::Machine& machine, uint8_t number, pc::FarPointer handler) {
    pc::Registers r{static_cast<uint16_t>(0x2500 | number)};
    r.ds = handler.segment;
    r.dx = handler.offset;
    machine.callVector(0x21, r);
}
inline pc::FarPointer getVector(pc::Machine& machine, uint8_t number) {
    pc::Registers r = interrupt(machine, 0x21, {static_cast<uint16_t>(0x3500 | number)});
    return {r.es, r.bx};
}

// INT 21h function 09h on `text` (which ends in "$") placed at DS:DX.
inline void printString(pc::Machine& machine, std::string_view text, pc::FarPointer at = {BufferSegment, 0}) {
    poke(machine, at, text);
    pc::Registers r;
    r.ax = 0x0900;
    r.ds = at.segment;
    r.dx = at.offset;
    machine.callVector(0x21, r);
}

}  // namespace pctest
