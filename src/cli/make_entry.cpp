// The entry the selfshow command finds in this shared object (modules.cpp).
#include "commands.h"

extern "C" int selfshowMakeCommand(const cli::MakeArguments& arguments) { return cli::makeCommand(arguments); }
