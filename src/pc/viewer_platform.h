// The viewer core's platform on the simulated PC: each operation of
// viewer/platform/platform.h done on a Machine, at its cost in virtual time.
#pragma once
#include "pc/loader.h"
#include "pc/machine.h"
#include "platform/platform.h"

struct Platform {
    pc::Machine& machine;
    pc::LoadedProgram program;
};
