#include "base/picture_layout.h"
#include "palette/palette.h"
#include "picture/picture.h"
#include "platform/ports.h"

namespace {

constexpr int16_t FadeSteps = 256;

// Shows the working palette's entries that the picture's pixels can reach;
// depths the format does not know show all 256.
void showWorkingPalette(Viewer& v) {
    int16_t bits = pictureBitsPerPixel(v);
    uint16_t count = static_cast<uint16_t>(bits >= 0 && bits < 8 ? 1u << bits : 256u);
    waitForRetraceEnd(v);
    outByte(v.platform, port::DacPixelMask, 0xFF);
    for (uint16_t n = 0; n < count; ++n) writeDacEntry(v, v.scratch.workingPalette, static_cast<uint8_t>(n));
}

// The picture's palette less `offset`, black where that goes below 0.
void computeLevels(Viewer& v, int16_t offset) {
    const uint8_t* palette = picturePaletteBytes(v.platform);
    uint8_t* working = v.scratch.workingPalette;
    for (uint16_t i = 0; i < base::PaletteBytes; ++i) {
        int16_t level = static_cast<int16_t>(palette[i] - offset);
        working[i] = level < 0 ? 0 : static_cast<uint8_t>(level);
    }
}

// Steps through the levels from `first` on by `step`, one shown per step.
void fade(Viewer& v, int16_t first, int16_t step) {
    int16_t offset = first;
    for (int16_t k = 0; k < FadeSteps; ++k, offset = static_cast<int16_t>(offset + step)) {
        computeLevels(v, offset);
        showWorkingPalette(v);
    }
}

}  // namespace

// From black (every component less 255), the picture's own colours last.
void fadeIn(Viewer& v) { fade(v, FadeSteps - 1, -1); }

// To black: the first step shows the colours already on the screen.
void fadeOut(Viewer& v) { fade(v, 0, 1); }

void clearWorkingPalette(Viewer& v) {
    uint8_t* working = v.scratch.workingPalette;
    for (uint16_t i = 0; i < base::PaletteBytes; ++i) working[i] = 0;
}
