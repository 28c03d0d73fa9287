// libpng reports errors through a callback that must not return; ours notes
// the message and jumps back to the setjmp of the call in progress. Only the
// functions that hold that setjmp touch libpng, and they keep no locals with
// destructors. Reading and writing go through our own functions, so that a
// file that ends early or a full disk is told in the user's terms rather
// than libpng's "Read Error" and "Write Error".
#pragma once
#include <png.h>

#include <cstdio>

namespace imaging {

struct PngFailure {
    char message[200] = "";
    char firstWarning[200] = "";  // a decoder that fails on warnings fails on this
};

// The error and warning functions, with a PngFailure as the error pointer.
void notePngError(png_structp png, png_const_charp message);
void notePngWarning(png_structp png, png_const_charp message);

// Reading from and writing to a std::FILE (the io pointer); their failures
// are libpng errors: "the file ends early", or errno's text.
void readPngData(png_structp png, png_bytep data, std::size_t length);
void writePngData(png_structp png, png_bytep data, std::size_t length);

}  // namespace imaging
