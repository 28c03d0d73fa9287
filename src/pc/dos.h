// The DOS services a loaded program calls (INT 21h): print string, get and
// set interrupt vector, get PSP, terminate.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "pc/memory.h"

namespace pc {

class Machine;

// Thrown by terminate: the program has ended with this return code.
struct ProgramEnded {
    uint8_t returnCode;
};

class Dos {
public:
    explicit Dos(Machine& machine) : machine_(machine) {}

    void startProgram(uint16_t pspSegment);

    // 09h: the text up to its "$" goes to standard output.
    void printString(const char* dollarTerminated);
    // 25h and 35h.
    void setVector(uint8_t number, FarPointer handler);
    FarPointer getVector(uint8_t number);
    // 62h.
    uint16_t pspSegment();
    // 4Ch.
    [[noreturn]] void terminate(uint8_t returnCode);

    const std::string& output() const { return output_; }
    // The user tick vector as the program found it.
    FarPointer tickVectorAtStart() const { return tickVectorAtStart_; }

private:
    void noteUserTickChange(FarPointer from, FarPointer to);

    Machine& machine_;
    std::optional<FarPointer> tickHookedFrom_;
    uint16_t pspSegment_ = 0;
    FarPointer tickVectorAtStart_;
    std::string output_;
};

}  // namespace pc
