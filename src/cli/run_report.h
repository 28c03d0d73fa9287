// `selfshow run --report`: what a run did, as a JSON document.
#pragma once
#include <string>

#include "pc/run.h"

namespace cli {

std::string reportOf(const pc::RunResult&);

}  // namespace cli
