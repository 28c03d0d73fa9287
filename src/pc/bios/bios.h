// The motherboard BIOS: power-on set-up of the interrupt vectors and the BIOS
// data area, the timer interrupt (INT 08h), the keyboard services (INT 16h)
// and the time of day (INT 1Ah). Its entry points lie in the ROM at F000h;
// INT 10h's leads to the video BIOS.
#pragma once
#include <cstdint>

#include "pc/ground/memory.h"
#include "pc/ground/registers.h"

namespace pc {

class Board;
class VideoBios;

class Bios {
public:
    // Where the BIOS's own routines lie, as on the IBM PC.
    static constexpr FarPointer VideoRoutine{0xF000, 0xF065};
    static constexpr FarPointer KeyboardRoutine{0xF000, 0xE82E};
    static constexpr FarPointer TimeOfDayRoutine{0xF000, 0xFE6E};
    static constexpr FarPointer TimerRoutine{0xF000, 0xFEA5};
    static constexpr FarPointer DummyReturn{0xF000, 0xFF53};
    static constexpr uint16_t EnterKey = 0x1C0D;

    Bios(Board& board, VideoBios& videoBios) : board_(board), videoBios_(videoBios) {}

    // Every vector to a bare IRET, 08h, 10h, 16h and 1Ah to their routines;
    // the data area with the equipment word, the keyboard buffer and a tick
    // count of 0.
    void powerOn();

private:
    void timerInterrupt(Registers&);
    // INT 16h and INT 1Ah; a function they lack leaves the registers as
    // they were.
    void keyboardService(Registers&);
    void timeOfDayService(Registers&);
    // 16h/00h: waits, with interrupts on, until a key is in the buffer and
    // takes it (AX). When no scripted key is left, Enter is pressed, unless
    // a live keyboard is attached: then the wait lasts until a key comes.
    void readKey(Registers&);
    // 16h/01h: ZF set when no key waits; else ZF clear and AX the key, left
    // in the buffer.
    void checkKey(Registers&);
    // 1Ah/00h: CX:DX the ticks since midnight, AL the midnight flag, which
    // the read clears.
    void readTickCount(Registers&);

    Board& board_;
    VideoBios& videoBios_;
};

}  // namespace pc
