// What the simulated processor's work costs in virtual time: a 386DX at
// 25 MHz, averaging about 4.5 clocks an instruction over the mix of register
// moves, memory operands, jumps and calls that compiled real-mode code runs.
// Each iteration of a string instruction with a repeat prefix counts as one
// instruction (REP MOVSB takes about 4 clocks an iteration on a 386). Port
// accesses and video memory bytes cost what the machine charges for them on
// top (cost::PortAccess, cost::VideoByte); conventional RAM is in the
// instruction's time.
#pragma once
#include "pc/ground/clock.h"

namespace pc::x86 {

constexpr double ClockMegahertz = 25.0;
constexpr double ClocksPerInstruction = 4.5;
constexpr Nanoseconds InstructionTime = static_cast<Nanoseconds>(ClocksPerInstruction * 1000.0 / ClockMegahertz);

}  // namespace pc::x86
