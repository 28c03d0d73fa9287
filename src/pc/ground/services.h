// What the BIOS and DOS services share: how an entry point picks its
// function, and the buffers they take and give in guest memory.
#pragma once
#include <cstddef>
#include <cstdint>

#include "pc/ground/memory.h"
#include "pc/ground/registers.h"

namespace pc {

// The function number (AH, or AL inside a group such as the VESA calls)
// looked up in a small table of handlers.
template <class Owner>
struct ServiceFunction {
    uint8_t number;
    void (Owner::*handler)(Registers&);
};

// Runs the handler for `number`; false when the table has none.
template <class Owner, size_t N>
bool dispatchService(Owner& owner, const ServiceFunction<Owner> (&table)[N], uint8_t number, Registers& registers) {
    for (const ServiceFunction<Owner>& function : table) {
        if (function.number != number) continue;
        (owner.*function.handler)(registers);
        return true;
    }
    return false;
}

// A buffer at a far address as the services reach it: their own accesses,
// neither charged nor counted as the program's; the offset wraps inside the
// segment as the BIOS's string instructions make it.
inline void storeBlock(MemoryBus& memory, FarPointer to, const uint8_t* from, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) memory.write(to.plus(i).linear(), from[i]);
}

inline void loadBlock(MemoryBus& memory, uint8_t* to, FarPointer from, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) to[i] = memory.read(from.plus(i).linear());
}

}  // namespace pc
