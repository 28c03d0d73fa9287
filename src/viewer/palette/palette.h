// Loading the picture's colours into the adapter.
#pragma once
#include "viewer.h"

// The 16-colour modes: EGA palette registers, or VGA DAC entries 0 to 15.
void loadSixteenColours(Viewer&);
// All 256 DAC entries, for the 256-colour modes.
void loadDac(Viewer&);

// The fades of the DAC, 256 steps each, from black to the picture's colours
// and back.
void fadeIn(Viewer&);
void fadeOut(Viewer&);
// The working palette shares its storage with buffers used before the fades:
// black again before anything shows it.
void clearWorkingPalette(Viewer&);

// The EGA's 6-bit rgbRGB colour nearest to an 8-bit red, green and blue
// (three bytes in that order).
uint8_t egaColour(const uint8_t* rgb);

// Lets a vertical retrace in progress finish; never waits for one to begin.
void waitForRetraceEnd(Viewer&);
// Writes DAC entry n of `palette` through ports 3C8h and 3C9h.
void writeDacEntry(Viewer&, const uint8_t* palette, uint8_t entry);
