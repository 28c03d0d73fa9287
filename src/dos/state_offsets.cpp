// Where the viewer keeps the adapter it settled on, for the simulated PC's
// report when it runs this build's own code: compiled as the DOS build
// compiles the core, the probe's size is one more than the field's offset in
// the Viewer.
#include <stddef.h>

#include "viewer.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"
extern "C" const char displayTypeProbe[offsetof(Viewer, settings) + offsetof(ViewSettings, displayType) + 1] = {};
