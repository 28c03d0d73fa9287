// Start-up and control: the command-line options.
#pragma once
#include "viewer.h"

// Sets the ViewSettings from the DOS command tail; ends the program itself,
// with 0, for "/VER" and "?".
void parseCommandTail(Viewer&);
