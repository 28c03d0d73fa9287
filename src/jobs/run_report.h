// `selfshow run --report`: what a run did, as a JSON document.
#pragma once
#include <string>

#include "pc/run.h"

namespace jobs {

std::string reportOf(const pc::RunResult&);

}  // namespace jobs
