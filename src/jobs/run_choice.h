// Which CPU runs a picture file. The simulated PC knows no build of the
// viewer: the choice that depends on this build's, and where that viewer
// keeps its display type, are made here, above it.
#pragma once
#include <cstdint>
#include <span>

#include "pc/run.h"

namespace jobs {

// native, x86, or auto: native when the file carries this build's viewer,
// whose host build runs it alike, and x86 otherwise.
enum class CpuChoice { Native, X86, Auto };

// `options` for running `file` on the CPU `choice` names; on x86, a file
// that carries this build's viewer has its display type read where that
// viewer keeps it.
pc::RunOptions chooseCpu(pc::RunOptions options, CpuChoice choice, std::span<const uint8_t> file);

}  // namespace jobs
