// The picture inside the program image: header fields, palette, pixel data.
#pragma once
#include "viewer.h"

// The header fields the viewer reads (image offsets 0Bh to 14h); the stored
// dataOffset is never read.
int16_t pictureWidth(Viewer&);
int16_t pictureHeight(Viewer&);
int16_t pictureBytesPerLine(Viewer&);
int16_t pictureBitsPerPixel(Viewer&);
bool isRunLengthCoded(Viewer&);

// Palette entry n, component c (0 red, 1 green, 2 blue), 0 to 255.
uint8_t paletteComponent(const uint8_t* palette, uint16_t entry, uint8_t component);

// Sets dataOffset from the viewer's own size: the pixel data lies behind the
// viewer, rounded up to a paragraph, and its 512-byte stack.
void locatePixelData(Viewer&);

// ---- Reading the pixel data ---------------------------------------------------
// The far address of an image offset, with the offset part below 16.
FarAddress imageAddress(Viewer&, uint32_t imageOffset);
// Bytes of the image from `imageOffset` on (0 at or past its end).
uint32_t imageBytesFrom(Viewer&, uint32_t imageOffset);

void startReadingAt(Viewer&, uint32_t imageOffset);
uint8_t readChunkAndTakeByte(Viewer&);

// The next pixel data byte; past the image's end, 0.
inline uint8_t takeSourceByte(Viewer& v) {
    PixelSource& s = v.source;
    uint32_t inChunk = s.readOffset - s.chunkStart;
    if (inChunk < s.chunkBytes) {
        ++s.readOffset;
        return s.chunk[inChunk];
    }
    return readChunkAndTakeByte(v);
}

// Copies `count` bytes from the read position to video memory as one block and
// moves the read position on by `advance`. What lies past the image's end
// arrives as zeros.
void copySourceBlock(Viewer&, FarAddress to, uint16_t count, uint16_t advance);
