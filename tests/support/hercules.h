// The Hercules card's 720 x 348 graphics screen, set by its registers as a
// program does (the BIOS knows no Hercules graphics mode).
#pragma once
#include <cstdint>

#include "pc/machine/machine.h"

namespace testsupport {

// `configuration` goes to the configuration switch (3BFh) first: bit 0
// allows graphics, bit 1 page 1.
void programHerculesGraphics(pc::Machine& machine, uint8_t configuration);

}  // namespace testsupport
