// The screens a picture is made for, and the one the viewer shows it on.
#pragma once
#include <string>

namespace maker {

enum class Target { svga, vga256, vga, ega, cga, hercules };

struct Screen {
    int width = 0;
    int height = 0;
    int defaultBits = 8;
    int largestBits = 8;  // the viewer refuses deeper pictures on this screen
};

Screen screenOf(Target);
std::string nameOf(Target);

// A pixel's width over its height on the screen's 4:3 monitor: 1 for
// 640x480, less where the pixels are taller than wide.
double pixelAspect(const Screen&);

// The screen a picture made for `t` is shown on, as the viewer chooses by
// the picture's depth and size: one of 8 bits larger than 320x200 goes to
// the super VGA (svga) and a smaller one to mode 13h (vga256); one of 4 bits
// or fewer made for a 256-colour screen goes to the VGA's 16-colour mode.
Target shownOn(Target t, int bits, int width, int height);

// The mode the viewer sets for the target's screen, in words.
std::string modeOf(Target);

}  // namespace maker
