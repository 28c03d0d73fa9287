#include "draw/draw.h"

#include "picture/picture.h"

namespace {

constexpr uint8_t RunMarker = 0xC0;  // both top bits set: a run
constexpr uint8_t RunCountMask = 0x3F;

}  // namespace

void copyLine(Viewer& v, uint16_t destinationOffset) {
    if (isRunLengthCoded(v)) {
        decodeRunLengthLine(v, destinationOffset);
        return;
    }
    const DrawingState& d = v.drawing;
    copySourceBlock(v, FarAddress{v.geometry.videoSegment, destinationOffset},
                    static_cast<uint16_t>(d.copyLength), static_cast<uint16_t>(d.rowLength));
}

// Decodes whole codes until the row has at least rowLength bytes; the first
// copyLength of them are shown, the rest (a wider picture, or a run that
// overshoots the row) are dropped. The shown part is gathered in the line
// buffer and stored as one block. A run count of 0 produces nothing.
void decodeRunLengthLine(Viewer& v, uint16_t destinationOffset) {
    DrawingState& d = v.drawing;
    int32_t produced = 0;
    do {
        uint8_t value = takeSourceByte(v);
        uint16_t count = 1;
        ++d.sourceAdvance;
        if ((value & RunMarker) == RunMarker) {
            count = value & RunCountMask;
            value = takeSourceByte(v);
            ++d.sourceAdvance;
        }
        int32_t room = d.copyLength - produced;
        if (room > 0) {
            uint8_t* out = v.lineBuffer + produced;
            for (int32_t i = 0; i < count && i < room; ++i) out[i] = value;
        }
        produced += count;
    } while (produced < d.rowLength);
    copyNearToFar(v.platform, FarAddress{v.geometry.videoSegment, destinationOffset},
                  v.lineBuffer, static_cast<uint16_t>(d.copyLength));
}
