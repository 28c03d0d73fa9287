// The entry the selfshow command finds in this shared object.
#include "window/run_window.h"

extern "C" pc::RunWatcher* selfshowOpenWindow(const std::string& title) { return new window::RunWindow(title); }
