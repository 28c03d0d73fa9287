// The screens a picture is made for, and how an image is fitted to one.
#pragma once
#include <string>
#include <utility>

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

// The size at which an image of `width` x `height` square pixels shows with
// its own shape on the screen's 4:3 monitor: the pixel aspect is corrected by
// shrinking the dimension whose pixels are the longer, then the whole is
// shrunk to fit the screen. Nothing is enlarged.
std::pair<int, int> fittedSize(int width, int height, const Screen&);

}  // namespace maker
