/*
 * Brings the adapter back to text when the program leaves its graphics mode. Most display types
 * need just a BIOS mode set; for Hercules the card's registers and memory are first set by hand,
 * and the BIOS call comes last.
 */
#include "leave/leave.h"

#include "platform/ports.h"

namespace {

constexpr uint8_t ColourTextMode = 0x03;
constexpr uint8_t MonochromeTextMode = 0x07;

// Mode control:  bit 7 page (B800h) | bit 5 blink | bit 3 display on | bit 1 graphics
constexpr uint8_t DisplayEnable = 0x08;
constexpr uint8_t HerculesTextControl = 0x20;
constexpr uint8_t HerculesTextOnly = 0x00;
constexpr uint16_t BlankTextCell = 0x0720;  // space, light grey on black
constexpr uint16_t TextPageWords = 0x2000;

// 6845 registers 0 to 11 for 80 by 25 text with 14-line characters.
constexpr uint8_t herculesTextCrtc[12] = {0x61, 0x50, 0x52, 0x0F, 0x19, 0x06,
                                          0x19, 0x19, 0x02, 0x0D, 0x0B, 0x0C};

}  // namespace

void programHercules(Viewer& v, uint8_t modeControl, const uint8_t* crtcValues,
                     uint16_t fillWord, uint16_t fillCount) {
    Platform& pc = v.platform;
    // The control byte goes out without the display bit, so the screen stays dark while timing and
    // memory change.
    outByte(pc, port::MonochromeModeControl, modeControl);
    // A handler that ran between an index write and its data write could select another register.
    disableInterrupts(pc);
    for (uint8_t r = 0; r < 12; ++r) {
        outByte(pc, port::MonochromeCrtcIndex, r);
        outByte(pc, port::MonochromeCrtcData, crtcValues[r]);
    }
    if (fillCount > 0) fillFarWords(pc, FarAddress{segment::HerculesVideo, 0}, fillWord, fillCount);
    // Added, not ORed: modeControl must come with bit 3 clear, as 20h gives 28h here.
    outByte(pc, port::MonochromeModeControl, static_cast<uint8_t>(modeControl + DisplayEnable));
    enableInterrupts(pc);
}

void restoreTextMode(Viewer& v) {
    if (v.settings.keepGraphics) return;
    if (v.settings.displayType != DisplayHercules) {
        setVideoMode(v.platform, ColourTextMode);
        return;
    }
    outByte(v.platform, port::HerculesConfig, HerculesTextOnly);
    programHercules(v, HerculesTextControl, herculesTextCrtc, BlankTextCell, TextPageWords);
    setVideoMode(v.platform, MonochromeTextMode);
}
