// Waiting after the picture is drawn, and leaving the graphics mode.
#pragma once
#include "viewer.h"

// Holds the picture until a key; the key's character code becomes exitCode.
void waitAfterDrawing(Viewer&);

// Puts the adapter back into text mode unless keepGraphics is on.
void restoreTextMode(Viewer&);

// Programs the Hercules mode control port and 6845 CRTC (registers 0 to 11)
// and fills `fillCount` words of its memory from B000h:0000h.
void programHercules(Viewer&, uint8_t modeControl, const uint8_t* crtcValues,
                     uint16_t fillWord, uint16_t fillCount);
