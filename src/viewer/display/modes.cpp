#include "display/display.h"
#include "leave/leave.h"
#include "palette/palette.h"
#include "picture/picture.h"

namespace {

constexpr uint8_t CgaGraphicsMode = 0x06;
constexpr uint8_t EgaGraphicsMode = 0x10;
constexpr uint8_t VgaSixteenColourMode = 0x12;
constexpr uint8_t VgaTwoFiftySixColourMode = 0x13;

constexpr uint16_t HerculesConfigPort = 0x3BF;
constexpr uint8_t HerculesAllowGraphics = 0x01;
constexpr uint8_t HerculesGraphicsControl = 0x02;  // graphics, page 0, display off
constexpr uint16_t HerculesClearWords = 0x4000;    // the first 32 KB

// 6845 registers 0 to 11 for 720 by 348: 45 character clocks of 16 pixels,
// 87 rows of 4 scan lines.
constexpr uint8_t herculesGraphicsCrtc[12] = {0x35, 0x2D, 0x2E, 0x07, 0x5B, 0x02,
                                              0x57, 0x57, 0x02, 0x03, 0x00, 0x00};

// Interleaved memory keeps scan line y in bank (y mod banks), 2000h apart.
constexpr uint16_t InterleaveBankBytes = 0x2000;

void buildLineTable(Viewer& v, int16_t lines, uint16_t bytesPerLine, uint8_t banks) {
    for (int16_t y = 0; y < lines; ++y) {
        v.lineTable[y] = static_cast<uint16_t>(bytesPerLine * (y / banks) +
                                               InterleaveBankBytes * (y % banks));
    }
}

void setGeometry(Viewer& v, int16_t width, int16_t height, int16_t bytesPerLine,
                 uint16_t segment) {
    v.geometry.screenWidth = width;
    v.geometry.screenHeight = height;
    v.geometry.screenBytesPerLine = bytesPerLine;
    v.geometry.videoSegment = segment;
}

bool setCgaMode(Viewer& v, int16_t bits) {
    if (bits != 1) return false;
    buildLineTable(v, 200, 80, 2);
    setGeometry(v, 640, 200, 80, 0xB800);
    setVideoMode(v.platform, CgaGraphicsMode);
    return true;
}

bool setEgaMode(Viewer& v, int16_t bits) {
    if (bits > 4) return false;
    buildLineTable(v, 350, 80, 1);
    setVideoMode(v.platform, EgaGraphicsMode);
    setGeometry(v, 640, 350, 80, 0xA000);
    if (bits != 1) loadSixteenColours(v);
    return true;
}

bool setVgaMode(Viewer& v, int16_t bits) {
    if (bits > 4) {
        buildLineTable(v, 200, 320, 1);
        setVideoMode(v.platform, VgaTwoFiftySixColourMode);
        loadDac(v);
        setGeometry(v, 320, 200, 320, 0xA000);
        return true;
    }
    buildLineTable(v, 480, 80, 1);
    setVideoMode(v.platform, VgaSixteenColourMode);
    setGeometry(v, 640, 480, 80, 0xA000);
    if (bits != 1) loadSixteenColours(v);
    return true;
}

bool setHerculesMode(Viewer& v, int16_t bits) {
    if (bits != 1) return false;
    outByte(v.platform, HerculesConfigPort, HerculesAllowGraphics);
    programHercules(v, HerculesGraphicsControl, herculesGraphicsCrtc, 0x0000,
                    HerculesClearWords);
    buildLineTable(v, 348, 90, 4);
    setGeometry(v, 720, 348, 90, 0xB000);
    return true;
}

}  // namespace

bool setDisplayMode(Viewer& v) {
    int16_t bits = pictureBitsPerPixel(v);
    switch (v.settings.displayType) {
        case DisplayCGA: return setCgaMode(v, bits);
        case DisplayEGA: return setEgaMode(v, bits);
        case DisplayVGA: return setVgaMode(v, bits);
        case DisplayHercules: return setHerculesMode(v, bits);
        default: return false;
    }
}
