#include "maker/targets.h"

namespace maker {

double pixelAspect(const Screen& s) { return (4.0 / 3.0) / (static_cast<double>(s.width) / s.height); }

Target shownOn(Target t, int bits, int width, int height) {
    bool eightBitScreen = t == Target::svga || t == Target::vga256;
    if (bits > 4) return width > 320 || height > 200 ? Target::svga : Target::vga256;
    return eightBitScreen ? Target::vga : t;
}

}  // namespace maker
