// The screens a picture is made for, and the one the viewer shows it on.
// Each screen's facts stand once, in Targets: make, its --help, info and
// the web page's menu read them there.
#pragma once
#include <cstddef>
#include <iterator>
#include <string>

namespace maker {

enum class Target { svga, vga256, vga, ega, cga, hercules };

struct Screen {
    int width = 0;
    int height = 0;
    int defaultBits = 8;
    int largestBits = 8;  // the viewer refuses deeper pictures on this screen
};

struct TargetFacts {
    Target target;
    const char* name;  // as --target and the page spell it
    Screen screen;
    int palette;       // the colours a fixed palette offers (the EGA's 64); 0 for any
    const char* mode;  // the mode the viewer sets for the screen, in words
};

// In the order of Target, which is the order --help and the page list them in.
inline constexpr TargetFacts Targets[] = {
    {Target::svga, "svga", {640, 480, 8, 8}, 0, "the super VGA's 640x480 mode"},
    {Target::vga256, "vga256", {320, 200, 8, 8}, 0, "mode 13h (320x200, its pixels 1.2 times taller than wide)"},
    {Target::vga, "vga", {640, 480, 4, 4}, 0, "mode 12h (640x480 with 16 colours)"},
    {Target::ega, "ega", {640, 350, 4, 4}, 64, "mode 10h (640x350)"},
    {Target::cga, "cga", {640, 200, 1, 1}, 0, "mode 6 (640x200)"},
    {Target::hercules, "hercules", {720, 348, 1, 1}, 0, "Hercules graphics (720x348)"},
};

static_assert([] {
    for (std::size_t i = 0; i < std::size(Targets); ++i)
        if (Targets[i].target != static_cast<Target>(i)) return false;
    return true;
}(), "Targets is in the order of Target");

constexpr const TargetFacts& factsOf(Target t) { return Targets[static_cast<std::size_t>(t)]; }

constexpr Screen screenOf(Target t) { return factsOf(t).screen; }
inline std::string nameOf(Target t) { return factsOf(t).name; }
// The mode the viewer sets for the target's screen, in words.
inline std::string modeOf(Target t) { return factsOf(t).mode; }

// A pixel's width over its height on the screen's 4:3 monitor: 1 for
// 640x480, less where the pixels are taller than wide.
double pixelAspect(const Screen&);

// The screen a picture made for `t` is shown on, as the viewer chooses by
// the picture's depth and size: one of 8 bits larger than 320x200 goes to
// the super VGA (svga) and a smaller one to mode 13h (vga256); one of 4 bits
// or fewer made for a 256-colour screen goes to the VGA's 16-colour mode.
Target shownOn(Target t, int bits, int width, int height);

}  // namespace maker
