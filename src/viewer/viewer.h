// The viewer's whole state, in one place, with the values it starts with.
//
// On DOS one instance lies in the program image (constant-initialised, so no
// constructor runs); on the host each run builds a fresh one. Every routine of
// the core takes the Viewer it works on.
#pragma once
#include <stdint.h>

#include "platform/platform.h"

enum DisplayType : int16_t {
    DisplayNone = -1,
    DisplayCGA = 1,
    DisplayEGA = 3,
    DisplayHercules = 7,
    DisplayVGA = 9,
};

constexpr int LineTableEntries = 480;
constexpr int LineBufferBytes = 640;   // the widest screen line of any mode
constexpr int LineBufferSlack = 16;    // what the decoder's run stores may overrun
constexpr int SourceChunkBytes = 256;  // pixel data read ahead per refill

// Flags hold 0 for off and all ones for on; they are tested for nonzero.
struct ViewSettings {
    int16_t displayType = DisplayNone;
    uint8_t keepGraphics = 0;
    int16_t waitSeconds = -1;  // -1: wait for a key
    uint8_t fadeEnabled = 0;
};

struct ScreenGeometry {
    int16_t screenWidth = 0;
    int16_t screenHeight = 0;
    int16_t screenBytesPerLine = 0;
    uint16_t videoSegment = 0;
};

// Where the next pixel data byte comes from. Positions are image offsets, so
// reads never depend on segment wrap-around; bytes at or past the image's end
// read as zero.
struct PixelSource {
    uint32_t readOffset = 0;   // the next byte to deliver
    uint32_t chunkStart = 0;   // image offset of chunk[0]
    uint16_t chunkBytes = 0;   // 0: nothing read yet
    uint8_t chunk[SourceChunkBytes] = {};
};

struct DrawingState {
    // Image offset of the current line's first stored byte. Counting from the
    // image's start, not by segment and offset, keeps the walk the same
    // wherever DOS loaded the image, even for headers that send it past 1 MB.
    uint32_t lineStart = 0;
    int16_t lineIndex = 0;
    int16_t copyLength = 0;
    int16_t rowLength = 0;
    uint16_t sourceAdvance = 0;
};

struct Viewer {
    Platform& platform;

    uint16_t dataOffset = 0;  // image offset of the pixel data, set at start-up
    ViewSettings settings;
    ScreenGeometry geometry;
    uint16_t lineTable[LineTableEntries] = {};
    DrawingState drawing;
    PixelSource source;
    uint8_t lineBuffer[LineBufferBytes + LineBufferSlack] = {};
    uint8_t exitCode = 0;
    uint8_t biosStateBuffer[64] = {};
    uint8_t workingPalette[768] = {};

    explicit constexpr Viewer(Platform& p) : platform(p) {}
};

// The program's entry: runs the whole sequence and ends through DOS.
[[noreturn]] void runViewer(Viewer&);
