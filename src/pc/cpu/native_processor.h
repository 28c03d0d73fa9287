// The host build of our viewer as the machine's processor: the viewer core
// runs on the host, its platform operations done on the machine.
#pragma once
#include "pc/board/processor.h"
#include "pc/cpu/viewer_platform.h"
#include "viewer.h"

namespace pc {

class NativeProcessor : public Processor {
public:
    NativeProcessor(Machine& machine, const LoadedProgram& program);
    ~NativeProcessor() override;
    NativeProcessor(const NativeProcessor&) = delete;
    NativeProcessor& operator=(const NativeProcessor&) = delete;

    void run() override;
    // The viewer's registers are the host's: a handler finds none of them.
    Registers registers() const override { return {}; }
    // Its code is the host's too: no guest code runs.
    bool runGuestHandler(FarPointer, Registers&) override { return false; }
    // The viewer's choice of display, as its settings hold it now.
    int16_t displayType() const { return viewer_.settings.displayType; }

private:
    Machine& machine_;
    Platform platform_;
    Viewer viewer_;
};

}  // namespace pc
