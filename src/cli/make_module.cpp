// `make` as the command runs it: from its shared object (make_entry.cpp).
#include <cstdlib>

#include "commands.h"
#include "modules.h"

namespace cli {

int makeCommand(const MakeArguments& arguments) {
    // libimagequant's OpenMP threads meet at many short barriers, where
    // libgomp by default keeps the waiting ones spinning: on a busy machine
    // they take the cores from the threads with work. libgomp reads this as
    // it loads with the module; a user's own setting stays.
    setenv("OMP_WAIT_POLICY", "passive", 0);
    using Entry = int (*)(const MakeArguments&);
    return reinterpret_cast<Entry>(moduleEntry("libselfshow_make.so", "selfshowMakeCommand"))(arguments);
}

}  // namespace cli
