#include "leave/leave.h"

namespace {
constexpr int16_t WaitForKey = -1;
}

// A waitSeconds of 0 does not wait; the timed wait of 1 to 99 seconds is not
// part of this build yet, so only the key wait holds the picture.
void waitAfterDrawing(Viewer& v) {
    if (v.settings.waitSeconds == WaitForKey) {
        v.exitCode = static_cast<uint8_t>(readKey(v.platform) & 0xFF);
    }
}
