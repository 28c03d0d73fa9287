// The viewer's fixed texts, each line ending in CR LF, "$"-terminated for DOS.
#pragma once

extern const char noAdapterMessage[];
extern const char refusalMessage[];
extern const char helpText[];
