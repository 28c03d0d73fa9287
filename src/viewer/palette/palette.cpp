#include "palette/palette.h"

#include "picture/picture.h"
#include "platform/ports.h"

namespace {

constexpr uint8_t ColourAddressing = 0x01;  // misc output bit 0: 3Dxh, else 3Bxh
constexpr uint8_t VerticalRetrace = 0x08;
// A retrace lasts well under a millisecond; where no status register answers
// the bit reads 1 for ever, so the wait gives up after far more reads than
// any retrace takes.
constexpr uint16_t RetracePollLimit = 0xFFFF;

// 8-bit component -> the EGA's secondary and primary bits of that channel.
uint8_t egaChannel(uint8_t component, uint8_t primary, uint8_t secondary) {
    if (component < 52) return 0;
    if (component < 120) return secondary;
    if (component < 188) return primary;
    return static_cast<uint8_t>(primary | secondary);
}

uint8_t dacComponent(uint8_t component) { return static_cast<uint8_t>(component >> 2); }

// While fading, the picture is drawn on black and appears through the fade-in.
const uint8_t* vgaSourcePalette(Viewer& v) {
    if (!v.settings.fadeEnabled) return picturePaletteBytes(v.platform);
    clearWorkingPalette(v);
    return v.scratch.workingPalette;
}

}  // namespace

uint8_t egaColour(const uint8_t* rgb) {
    uint8_t colour = 0;
    for (uint8_t c = 0; c < 3; ++c)
        colour |= egaChannel(rgb[c], static_cast<uint8_t>(0x04 >> c), static_cast<uint8_t>(0x20 >> c));
    return colour;
}

void loadSixteenColours(Viewer& v) {
    Platform& pc = v.platform;
    if (v.settings.displayType != DisplayVGA) {
        // The EGA has no DAC to fade, so it always shows the picture's colours.
        const uint8_t* palette = picturePaletteBytes(pc);
        for (uint8_t n = 0; n < 16; ++n) setPaletteRegister(pc, n, egaColour(palette + n * 3));
        return;
    }
    const uint8_t* palette = vgaSourcePalette(v);
    for (uint8_t n = 0; n < 16; ++n) {
        setDacRegister(pc, n, dacComponent(paletteComponent(palette, n, 0)),
                       dacComponent(paletteComponent(palette, n, 1)),
                       dacComponent(paletteComponent(palette, n, 2)));
    }
    for (uint8_t n = 0; n < 16; ++n) setPaletteRegister(pc, n, n);
}

void loadDac(Viewer& v) {
    const uint8_t* palette = vgaSourcePalette(v);
    waitForRetraceEnd(v);
    outByte(v.platform, port::DacPixelMask, 0xFF);
    for (uint16_t n = 0; n < 256; ++n) writeDacEntry(v, palette, static_cast<uint8_t>(n));
}

void waitForRetraceEnd(Viewer& v) {
    Platform& pc = v.platform;
    disableInterrupts(pc);
    uint16_t status = (inByte(pc, port::MiscOutputRead) & ColourAddressing) ? port::ColourStatus
                                                                          : port::MonochromeStatus;
    for (uint16_t polls = 0; polls < RetracePollLimit; ++polls) {
        if (!(inByte(pc, status) & VerticalRetrace)) break;
    }
    enableInterrupts(pc);
}

void writeDacEntry(Viewer& v, const uint8_t* palette, uint8_t entry) {
    Platform& pc = v.platform;
    outByte(pc, port::DacWriteIndex, entry);
    for (uint8_t c = 0; c < 3; ++c) outByte(pc, port::DacData, dacComponent(paletteComponent(palette, entry, c)));
}
