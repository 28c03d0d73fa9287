#include "control/messages.h"

#define LINE(text) "       " text "\r\n"

const char noAdapterMessage[] = "No graphics card available\r\n$";
const char refusalMessage[] = "Inappropriate video card.\r\n$";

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
