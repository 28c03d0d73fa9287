// What runs the program on the machine: the host build of our viewer
// (native), or the 386 that runs the file's own code (x86). Either plugs
// into the machine here.
#pragma once
#include "pc/ground/memory.h"
#include "pc/ground/registers.h"

namespace pc {

class Processor {
public:
    virtual ~Processor() = default;
    // Runs the program until DOS ends it (ProgramEnded) or the machine
    // faults (MachineFault).
    virtual void run() = 0;
    // The registers as the program has them at this moment.
    virtual Registers registers() const = 0;
    // The interrupt table's targets that are no routine of the machine are
    // guest code: runs the handler at `at` as an interrupt does, entered with
    // these registers, which come back as the handler leaves them at its
    // IRET. False from a processor that runs no guest code.
    virtual bool runGuestHandler(FarPointer at, Registers& registers) = 0;
};

}  // namespace pc
