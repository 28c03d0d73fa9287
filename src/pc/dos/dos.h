// The DOS kernel a loaded program calls: INT 20h (end) and the INT 21h
// functions a picture's code is likely to use, with the memory control
// blocks DOS keeps. Any other INT 21h function ends the run with a
// MachineFault that names it.
//
// Standard output and standard error are both the console: what a program
// writes to either (09h, 02h, 06h, 40h to handles 1 and 2) goes to the
// screen through the BIOS and into one stream, output(), in the order
// written, as code page 437 bytes.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "pc/dos/dos_memory.h"
#include "pc/ground/memory.h"
#include "pc/ground/registers.h"

namespace pc {

class Board;
class VideoBios;

// Thrown by terminate: the program has ended with this return code.
struct ProgramEnded {
    uint8_t returnCode;
};

class Dos {
public:
    // The kernel in low memory: its entry points, then its data up to the
    // first memory control block; its own block ends below the program's.
    static constexpr uint16_t KernelSegment = 0x0070;
    static constexpr FarPointer TerminateRoutine{KernelSegment, 0x0000}, FunctionRoutine{KernelSegment, 0x0010};
    static constexpr uint16_t FirstMemoryBlock = 0x0700, SystemParagraphs = 0x00FE;
    static constexpr uint16_t MemoryEnd = 0xA000;

    Dos(Board& board, VideoBios& videoBios);

    // INT 20h and 21h to the kernel, all memory above its block free.
    void boot();
    // The program DOS starts gets a block sized as MemoryBlocks::
    // allocateProgramBlock sizes it: its PSP takes the block's segment; `end`
    // is the paragraph past the block. Where no block holds `least`
    // paragraphs, `end` is 0 and `largest` the largest free block's size.
    struct ProgramBlock {
        uint16_t segment = 0, end = 0, largest = 0;
    };
    ProgramBlock startProgram(uint16_t least, uint16_t most);

    const std::string& output() const { return output_; }
    // The user tick vector as the program found it.
    FarPointer tickVectorAtStart() const { return tickVectorAtStart_; }

private:
    void functionService(Registers&);
    void terminateService(Registers&);
    // INT 21h's functions, by number.
    void displayCharacter(Registers&);  // 02h
    void directConsole(Registers&);     // 06h
    void printString(Registers&);       // 09h
    void setVector(Registers&);         // 25h
    void version(Registers&);           // 30h
    void getVector(Registers&);         // 35h
    void writeHandle(Registers&);       // 40h
    void allocateMemory(Registers&);    // 48h
    void freeMemory(Registers&);        // 49h
    void resizeMemory(Registers&);      // 4Ah
    void terminate(Registers&);         // 4Ch
    void pspSegment(Registers&);        // 62h
    [[noreturn]] void notProvided(uint8_t function);

    void writeToConsole(const uint8_t* bytes, uint32_t count);
    [[noreturn]] void endProgram(uint8_t returnCode);
    void failWith(Registers&, uint16_t error);
    void noteUserTickChange(FarPointer from, FarPointer to);

    Board& board_;
    VideoBios& videoBios_;
    MemoryBlocks blocks_;
    std::optional<FarPointer> tickHookedFrom_;
    // The running program's PSP; before one runs, DOS's own blocks' owner.
    uint16_t pspSegment_ = MemoryBlocks::SystemOwner;
    FarPointer tickVectorAtStart_;
    // 06h gives an extended key as 0, then its scan code on the next call.
    std::optional<uint8_t> pendingScanCode_;
    std::string output_;
};

}  // namespace pc
