#include "pc/cpu/native_processor.h"

namespace pc {

NativeProcessor::NativeProcessor(Machine& machine, const LoadedProgram& program)
    : machine_(machine), platform_{machine, program}, viewer_{platform_} {
    platform_.viewer = &viewer_;
    machine_.attachProcessor(this);
}

NativeProcessor::~NativeProcessor() { machine_.attachProcessor(nullptr); }

void NativeProcessor::run() { runViewer(viewer_); }

}  // namespace pc
