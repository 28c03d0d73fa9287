// libpng reports errors through a callback that must not return; ours notes
// the message and jumps back to the setjmp of the call in progress. Only the
// functions that hold that setjmp touch libpng, and they keep no locals with
// destructors.
#pragma once
#include <png.h>

namespace imaging {

struct PngFailure {
    char message[200] = "";
};

void notePngError(png_structp png, png_const_charp message);
void ignorePngWarning(png_structp png, png_const_charp message);

}  // namespace imaging
