// The DOS loader for MZ executables: checks the header as DOS does, builds
// the program segment prefix and places the load image behind it.
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "pc/ground/memory.h"

namespace pc {

class Board;
class Dos;

// What DOS would refuse to load: not MZ, sizes in the header beyond the file,
// an image too big for memory.
class LoadError : public std::runtime_error {
    using runtime_error::runtime_error;
};

// The PSP heads the largest memory block, which DOS gives the program; the
// image lies 100h bytes above.
struct LoadedProgram {
    uint16_t pspSegment = 0;
    uint16_t imageSegment = 0;   // load image offset 0
    uint32_t imageLength = 0;    // bytes of the load image
    uint16_t headerStackSegment = 0;  // SS as the header gives it, relative to the image
    FarPointer stack;                 // initial SS:SP
    FarPointer entry;                 // initial CS:IP
};

// DOS `dos` loads the program into the board's memory. Throws LoadError for
// a file DOS would refuse, std::invalid_argument for a command tail longer
// than 126 characters.
LoadedProgram loadProgram(Board& board, Dos& dos, const std::vector<uint8_t>& file, std::string_view commandTail);

}  // namespace pc
