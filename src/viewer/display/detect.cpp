#include "display/display.h"

#include "platform/ports.h"

namespace {

constexpr uint8_t FunctionalityStateFunction = 0x1B;
constexpr uint8_t MonochromeTextMode = 7;
constexpr uint8_t HerculesRetraceBit = 0x80;
constexpr uint8_t ProbeWords = 16;
constexpr uint8_t EgaInformationAsked = 0x10;

// In text mode an IBM EGA maps its memory at B800h, so A000h does not
// answer; its BIOS still reports it. Only an EGA driving a colour display
// can show the EGA mode.
bool egaBiosOnColourDisplay(Viewer& v) {
    uint16_t bx = readEgaInformation(v.platform);
    return (bx & 0xFF) != EgaInformationAsked && (bx >> 8) == 0;
}

}  // namespace

void detectStandardAdapter(Viewer& v) {
    int16_t& type = v.settings.displayType;
    if (readFunctionalityState(v.platform, v.scratch.biosState) == FunctionalityStateFunction) {
        type = DisplayVGA;
    } else if (probeVideoMemory(v, segment::EgaVgaVideo) || egaBiosOnColourDisplay(v)) {
        type = DisplayEGA;
    } else if (getVideoMode(v.platform) == MonochromeTextMode) {
        type = probeHerculesRetrace(v) ? DisplayHercules : DisplayNone;
    } else {
        type = DisplayCGA;
    }
}

// Writes 16 words of alternating FF00h and 00FFh and reads each one back. The
// words stay in video memory.
bool probeVideoMemory(Viewer& v, uint16_t segment) {
    uint16_t value = 0xFF00;
    for (uint16_t offset = 0; offset < ProbeWords * 2; offset += 2) {
        FarAddress at{segment, offset};
        writeFarWord(v.platform, at, value);
        if (readFarWord(v.platform, at) != value) return false;
        value = static_cast<uint16_t>(~value);
    }
    return true;
}

// Polls the Hercules retrace bit until it shows, and gives up when a timer tick
// passes during one poll: a plain MDA never sets the bit.
bool probeHerculesRetrace(Viewer& v) {
    for (;;) {
        uint32_t before = readTickCount(v.platform);
        if (inByte(v.platform, port::MonochromeStatus) & HerculesRetraceBit) return true;
        if (readTickCount(v.platform) != before) return false;
    }
}
