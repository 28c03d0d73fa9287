// The viewer core's platform on the simulated PC: each operation of
// viewer/platform/platform.h done on a Machine, at its cost in virtual time.
#pragma once
#include "pc/dos/loader.h"
#include "pc/machine/machine.h"
#include "platform/platform.h"

struct Viewer;

struct Platform {
    pc::Machine& machine;
    pc::LoadedProgram program;
    // The viewer running on the machine, which the program's timer-tick
    // entry hands to the core's handler; set once the viewer exists.
    Viewer* viewer = nullptr;
};
