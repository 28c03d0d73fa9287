#include "display/display.h"
#include "leave/leave.h"
#include "palette/palette.h"
#include "picture/picture.h"
#include "platform/ports.h"

namespace {

constexpr uint8_t CgaGraphicsMode = 0x06;
constexpr uint8_t EgaGraphicsMode = 0x10;
constexpr uint8_t VgaSixteenColourMode = 0x12;
constexpr uint8_t VgaTwoFiftySixColourMode = 0x13;

constexpr uint8_t HerculesAllowGraphics = 0x01;
constexpr uint8_t HerculesGraphicsControl = 0x02;  // graphics, page 0, display off
constexpr uint16_t HerculesClearWords = 0x4000;    // the first 32 KB
// 6845 registers 0 to 11 for 720 by 348: 45 character clocks of 16 pixels,
// 87 rows of 4 scan lines.
constexpr uint8_t herculesGraphicsCrtc[12] = {0x35, 0x2D, 0x2E, 0x07, 0x5B, 0x02,
                                              0x57, 0x57, 0x02, 0x03, 0x00, 0x00};

constexpr uint16_t VbeSuccess = 0x004F;
constexpr uint16_t VbeMode640x480x256 = 0x0101;
constexpr uint8_t WinFuncPtrField = 0x0C;
constexpr uint16_t AtiExtPortAt = 0x0010;  // in the video ROM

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
    setGeometry(v, 640, 200, 80, segment::CgaVideo);
    setVideoMode(v.platform, CgaGraphicsMode);
    return true;
}

bool setEgaMode(Viewer& v, int16_t bits) {
    if (bits > 4) return false;
    buildLineTable(v, 350, 80, 1);
    setVideoMode(v.platform, EgaGraphicsMode);
    setGeometry(v, 640, 350, 80, segment::EgaVgaVideo);
    if (bits != 1) loadSixteenColours(v);
    return true;
}

bool setVgaMode(Viewer& v, int16_t bits) {
    if (bits > 4) {
        buildLineTable(v, 200, 320, 1);
        setVideoMode(v.platform, VgaTwoFiftySixColourMode);
        loadDac(v);
        setGeometry(v, 320, 200, 320, segment::EgaVgaVideo);
        return true;
    }
    buildLineTable(v, 480, 80, 1);
    setVideoMode(v.platform, VgaSixteenColourMode);
    setGeometry(v, 640, 480, 80, segment::EgaVgaVideo);
    if (bits != 1) loadSixteenColours(v);
    return true;
}

bool setHerculesMode(Viewer& v, int16_t bits) {
    if (bits != 1) return false;
    outByte(v.platform, port::HerculesConfig, HerculesAllowGraphics);
    programHercules(v, HerculesGraphicsControl, herculesGraphicsCrtc, 0x0000,
                    HerculesClearWords);
    buildLineTable(v, 348, 90, 4);
    setGeometry(v, 720, 348, 90, segment::HerculesVideo);
    return true;
}

// The chips' BIOS mode numbers are their display type codes. The ATI's
// extended registers sit at a port its ROM names.
bool setChipMode(Viewer& v) {
    int16_t type = v.settings.displayType;
    setVideoMode(v.platform, static_cast<uint8_t>(type));
    if (type == DisplayATI)
        v.banks.atiExtPort = readFarWord(v.platform, FarAddress{segment::VideoRom, AtiExtPortAt});
    loadDac(v);
    setGeometry(v, 640, 480, 640, segment::EgaVgaVideo);
    buildBankedLineTable(v);
    return true;
}

// Only a BIOS that answers 4F00h is trusted to set the mode; what 4F01h
// reports is taken as it comes.
bool setVesaMode(Viewer& v) {
    if (readVbeControllerInfo(v.platform, v.scratch.vbe.controllerInfo) != VbeSuccess) return false;
    setVbeMode(v.platform, VbeMode640x480x256);
    loadDac(v);
    uint8_t* info = v.scratch.vbe.modeInfo;
    readVbeModeInfo(v.platform, VbeMode640x480x256, info);
    v.banks.granularityShift = vesaGranularityShift(v);
    v.banks.windowFunction = farAddressAt(info + WinFuncPtrField);
    int16_t lines = buildVesaLineTable(v);
    v.banks.currentBank = 0xFFFF;
    setGeometry(v, 640, lines, 640, segment::EgaVgaVideo);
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
        case DisplayParadise:
        case DisplayATI:
        case DisplayTrident8900:
        case DisplayTsengET4000:
        case DisplayOak: return setChipMode(v);
        case DisplayVESA: return setVesaMode(v);
        default: return false;
    }
}
