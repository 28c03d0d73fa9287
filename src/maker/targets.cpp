#include "maker/targets.h"

namespace maker {

Screen screenOf(Target t) {
    switch (t) {
        case Target::svga: return {640, 480, 8, 8};
        case Target::vga256: return {320, 200, 8, 8};
        case Target::vga: return {640, 480, 4, 4};
        case Target::ega: return {640, 350, 4, 4};
        case Target::cga: return {640, 200, 1, 1};
        case Target::hercules: return {720, 348, 1, 1};
    }
    return {};
}

std::string nameOf(Target t) {
    switch (t) {
        case Target::svga: return "svga";
        case Target::vga256: return "vga256";
        case Target::vga: return "vga";
        case Target::ega: return "ega";
        case Target::cga: return "cga";
        case Target::hercules: return "hercules";
    }
    return {};
}

double pixelAspect(const Screen& s) { return (4.0 / 3.0) / (static_cast<double>(s.width) / s.height); }

Target shownOn(Target t, int bits, int width, int height) {
    bool eightBitScreen = t == Target::svga || t == Target::vga256;
    if (bits > 4) return width > 320 || height > 200 ? Target::svga : Target::vga256;
    return eightBitScreen ? Target::vga : t;
}

std::string modeOf(Target t) {
    switch (t) {
        case Target::svga: return "the super VGA's 640x480 mode";
        case Target::vga256: return "mode 13h (320x200, its pixels 1.2 times taller than wide)";
        case Target::vga: return "mode 12h (640x480 with 16 colours)";
        case Target::ega: return "mode 10h (640x350)";
        case Target::cga: return "mode 6 (640x200)";
        case Target::hercules: return "Hercules graphics (720x348)";
    }
    return {};
}

}  // namespace maker
