// Parts of the command in shared objects of their own, loaded only by the
// commands that use them: every other command starts without libvips,
// libimagequant and SDL.
#pragma once
#include <memory>
#include <string>

#include "pc/run.h"

namespace cli {

// The entry named `entry` in `library`, a shared object beside the running
// program (as the build leaves it) or in its installed module folder.
void* moduleEntry(const std::string& library, const char* entry);

// The run's window (window/run_window.h); throws window::NoDisplay.
std::unique_ptr<pc::RunWatcher> openWindow(const std::string& title);

}  // namespace cli
