#include "control/control.h"
#include "control/messages.h"
#include "display/display.h"
#include "draw/draw.h"
#include "leave/leave.h"
#include "palette/palette.h"
#include "picture/picture.h"

namespace {

constexpr uint8_t NoAdapterCode = 1;
constexpr uint8_t RefusedCode = 2;

// A 256-colour picture larger than the standard VGA mode's 320 by 200 may
// find a super VGA adapter.
bool wantsExtendedMode(Viewer& v) {
    return pictureBitsPerPixel(v) > 4 && (pictureWidth(v) > 320 || pictureHeight(v) > 200);
}

void findAdapter(Viewer& v) {
    detectStandardAdapter(v);
    if (v.settings.displayType == DisplayNone) {
        printText(v.platform, noAdapterMessage);
        printHelp(v);
        endProgram(v.platform, NoAdapterCode);
    }
    if (!wantsExtendedMode(v)) return;
    int16_t type = detectExtendedAdapter(v);
    v.settings.displayType = type;
    if (type != DisplayVGA) v.settings.bankedLines = 0xFF;
}

// Only a DAC fades: VGA's and the super VGA types', whose codes follow those
// of the other adapters. A one-bit picture keeps the mode's own colours.
bool fadingApplies(Viewer& v) {
    return v.settings.fadeEnabled && v.settings.displayType >= DisplayVGA &&
           pictureBitsPerPixel(v) != 1;
}

}  // namespace

void runViewer(Viewer& v) {
    locatePixelData(v);
    parseCommandTail(v);
    if (v.settings.displayType == DisplayNone) findAdapter(v);
    if (!setDisplayMode(v)) {
        printText(v.platform, refusalMessage);
        endProgram(v.platform, RefusedCode);
    }
    drawPicture(v);
    if (fadingApplies(v)) fadeIn(v);
    waitAfterDrawing(v);
    if (fadingApplies(v)) fadeOut(v);
    restoreTextMode(v);
    endProgram(v.platform, v.exitCode);
}
