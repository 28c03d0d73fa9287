// Closing a window as a window manager does for its close button (Xlib's
// macros kept out of the tests).
#pragma once
#include <string>

namespace windowtest {

// Sends WM_DELETE_WINDOW to `window` on `display`; false when the display
// cannot be opened.
bool closeWindow(const std::string& display, unsigned long window);

}  // namespace windowtest
