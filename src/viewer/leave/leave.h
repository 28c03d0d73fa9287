// Waiting after the picture is drawn, and leaving the graphics mode.
#pragma once
#include "viewer.h"

// Holds the picture: until a key, whose character code becomes exitCode; or
// waitSeconds seconds, which a key may cut short when keyInterrupts is on;
// or not at all.
void waitAfterDrawing(Viewer&);
// Counts waitSeconds x 18 timer ticks with tickHandler on INT 1Ch.
void waitTimed(Viewer&);
// The INT 1Ch handler of the timed wait (reached through tickEntry).
void tickHandler(Viewer&);

// Puts the adapter back into text mode unless keepGraphics is on.
void restoreTextMode(Viewer&);

// Programs the Hercules mode control port and 6845 CRTC (registers 0 to 11)
// and fills `fillCount` words of its memory from B000h:0000h.
void programHercules(Viewer&, uint8_t modeControl, const uint8_t* crtcValues,
                     uint16_t fillWord, uint16_t fillCount);
