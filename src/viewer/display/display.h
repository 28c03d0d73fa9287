// Finding the display adapter and setting its graphics mode.
#pragma once
#include "viewer.h"

// Leaves settings.displayType at VGA, EGA, Hercules, CGA or None.
void detectStandardAdapter(Viewer&);
// The display type for a 256-colour picture larger than 320 by 200.
int16_t detectExtendedAdapter(Viewer&);

bool probeVideoMemory(Viewer&, uint16_t segment);
bool probeHerculesRetrace(Viewer&);

// Sets the graphics mode for settings.displayType and the picture, loads its
// colours, fills the geometry and the line table. False: the adapter cannot
// show the picture, and no mode was touched.
bool setDisplayMode(Viewer&);
