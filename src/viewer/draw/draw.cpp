#include "draw/draw.h"

#include "picture/picture.h"
#include "platform/ports.h"

namespace {

constexpr uint8_t MapMaskIndex = 0x02;
constexpr uint8_t AllPlanes = 0x0F;

bool isPlanar(int16_t bits) { return bits != 1 && bits <= 4; }

int16_t smaller(int16_t a, int16_t b) { return a < b ? a : b; }

// Lengths of a line for this picture on this screen. A copy length below 0
// (a bytesPerLine of 32768 or more) stores nothing.
void setLineLengths(Viewer& v, int16_t bits) {
    DrawingState& d = v.drawing;
    int16_t screenBytes = v.geometry.screenBytesPerLine;
    int16_t bytesPerLine = pictureBytesPerLine(v);
    d.rowLength = bytesPerLine;
    d.sourceAdvance = static_cast<uint16_t>(bytesPerLine);
    d.copyLength = smaller(bytesPerLine, screenBytes);
    if (isPlanar(bits)) {
        d.rowLength = static_cast<int16_t>(static_cast<uint16_t>(pictureWidth(v) + 7) >> 3);
        d.sourceAdvance = static_cast<uint16_t>(d.rowLength * bits);
        d.copyLength = smaller(d.rowLength, screenBytes);
    }
    if (d.copyLength < 0) d.copyLength = 0;
}

// Plane rows k = 0.. of a 2, 3 or 4-bit line go through map masks 1, 2, 4, 8.
// Other depths in this family (0, negative) take all four planes.
void drawPlanarLine(Viewer& v, int16_t bits, uint16_t destination) {
    selectPlanes(v, 1);
    copyLine(v, destination);
    selectPlanes(v, 2);
    copyLine(v, destination);
    if (bits != 2) {
        selectPlanes(v, 4);
        copyLine(v, destination);
        if (bits != 3) {
            selectPlanes(v, 8);
            copyLine(v, destination);
        }
    }
    selectPlanes(v, AllPlanes);
}

// From where this line began, not from where the copy stopped reading.
void moveToNextLine(DrawingState& d) { d.lineStart += d.sourceAdvance; }

}  // namespace

void selectPlanes(Viewer& v, uint8_t mask) {
    outByte(v.platform, port::SequencerIndex, MapMaskIndex);
    outByte(v.platform, port::SequencerData, mask);
}

void drawPicture(Viewer& v) {
    DrawingState& d = v.drawing;
    int16_t bits = pictureBitsPerPixel(v);
    d.runLength = isRunLengthCoded(v);
    // A height of 0 or less draws nothing rather than running to the screen's end.
    int16_t linesLeft = pictureHeight(v);
    if (linesLeft <= 0) return;

    d.lineStart = v.dataOffset;
    d.lineIndex = 0;
    setLineLengths(v, bits);

    while (d.lineIndex < v.geometry.screenHeight) {
        if (d.runLength) d.sourceAdvance = 0;
        startReadingAt(v, d.lineStart);
        if (v.settings.bankedLines) {
            copyBankedLine(v, v.lineTable.banked[d.lineIndex]);
        } else if (isPlanar(bits)) {
            drawPlanarLine(v, bits, v.lineTable.offsets[d.lineIndex]);
        } else {
            copyLine(v, v.lineTable.offsets[d.lineIndex]);
        }
        moveToNextLine(d);
        ++d.lineIndex;
        if (--linesLeft == 0) break;
    }
}
