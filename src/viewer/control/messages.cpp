#include "control/messages.h"

#define LINE(text) text "$"

const char noAdapterMessage[] = "No graphics card available\r\n$";
const char refusalMessage[] = "Inappropriate video card.\r\n$";

namespace {

// Each line is its own "$"-terminated text, printed between the indent and
// the line end; a "$" follows the last.
const char helpText[] =
    LINE("Command line display overrides:")
    LINE("/CGA - CGA card")
    LINE("/EGA - EGA card")
    LINE("/VGA - VGA and super VGA cards")
    LINE("/HER - Hercules monochrome card")
    LINE("/PAR - Paradise super VGA 640 by 480 - 512K or better")
    LINE("/OAK - Oak Technologies super VGA 640 by 480 - 512K or better")
    LINE("/ATI - ATI super VGA 640 by 480 - 512K or better")
    LINE("/TRI - Trident 8900 super VGA 640 by 480 - 512K or better")
    LINE("/TNG - Tseng Labs 4000 super VGA 640 by 480 - 512K or better")
    LINE("/VSA - VESA 640 by 480 - 512K or better")
    LINE("/VER - Displays version information")
    LINE("/DIS - Disables return to text mode")
    LINE("/Wnn - Wait nn seconds (00-99) and then exit")
    LINE("/KEY - Allows /Wnn switch to be interrupted by a keypress")
    LINE("/FAD - Fade in and out (VGA only)")
    "$";
const char helpIndent[] = "       $";
const char lineEnd[] = "\r\n$";

}  // namespace

void printHelp(Viewer& v) {
    for (const char* line = helpText; *line != '$';) {
        printText(v.platform, helpIndent);
        printText(v.platform, line);
        printText(v.platform, lineEnd);
        while (*line++ != '$') {
        }
    }
}

// Its last line is fixed; the first two are this viewer's own and lead into it.
const char versionMessage[] =
    "Shown by the selfshow viewer, free software (MIT licence)\r\n"
    "from the selfshow project. The version\r\n"
    "number of the software in this picture is 1.5.\r\n$";
