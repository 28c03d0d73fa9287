// The motherboard BIOS: power-on set-up of the interrupt vectors and the BIOS
// data area, the timer interrupt (INT 08h), the keyboard services (INT 16h)
// and the time of day (INT 1Ah).
#pragma once
#include <cstdint>
#include <optional>

#include "pc/memory.h"

namespace pc {

class Machine;

class Bios {
public:
    // Where the BIOS's own routines lie, as on the IBM PC.
    static constexpr FarPointer TimerRoutine{0xF000, 0xFEA5};
    static constexpr FarPointer DummyReturn{0xF000, 0xFF53};
    static constexpr uint16_t EnterKey = 0x1C0D;

    explicit Bios(Machine& machine) : machine_(machine) {}

    // Every vector to a bare IRET, 08h to the timer routine; the data area
    // with the equipment word, the keyboard buffer and a tick count of 0.
    void powerOn();

    // INT 16h 00h: waits, with interrupts on, until a key is in the buffer
    // and takes it. When no scripted key is left, Enter is pressed, unless
    // a live keyboard is attached: then the wait lasts until a key comes.
    uint16_t readKey();
    // INT 16h 01h: the key waiting, left in the buffer.
    std::optional<uint16_t> checkKey();
    // INT 1Ah 00h: the ticks since midnight; clears the midnight flag.
    uint32_t readTickCount();

private:
    void timerInterrupt();

    Machine& machine_;
};

}  // namespace pc
