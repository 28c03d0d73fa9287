// `make` as the command runs it: from its shared object (make_entry.cpp).
#include "commands.h"
#include "modules.h"

namespace cli {

int makeCommand(const MakeArguments& arguments) {
    using Entry = int (*)(const MakeArguments&);
    return reinterpret_cast<Entry>(moduleEntry("libselfshow_make.so", "selfshowMakeCommand"))(arguments);
}

}  // namespace cli
