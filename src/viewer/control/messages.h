// The viewer's fixed texts, each line ending in CR LF, "$"-terminated for DOS.
#pragma once
#include "viewer.h"

extern const char noAdapterMessage[];
extern const char refusalMessage[];
extern const char versionMessage[];

// The option list: sixteen lines, each behind an indent of seven spaces.
void printHelp(Viewer&);
