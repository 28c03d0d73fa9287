#include "pc/run.h"

#include <utility>
#include <limits>

#include "pc/cpu/x86_processor.h"
#include "pc/viewer_platform.h"
#include "viewer.h"

namespace pc {

namespace {

// Later than any run gets to.
constexpr Nanoseconds Unlimited = std::numeric_limits<Nanoseconds>::max() - 1;

std::string displayTypeName(int16_t type) {
    switch (type) {
        case -1: return "None";
        case 1: return "CGA";
        case 3: return "EGA";
        case 7: return "Hercules";
        case 9: return "VGA";
        case 0x2E: return "TsengET4000";
        case 0x53: return "Oak";
        case 0x5D: return "Trident8900";
        case 0x5F: return "Paradise";
        case 0x62: return "ATI";
        case 0x101: return "VESA";
        default: return "unknown (" + std::to_string(type) + ")";
    }
}

// Untimed keys are in the buffer before the program starts.
void startKeyboard(Machine& machine, const RunOptions& options) {
    machine.typist().load(options.keys, options.hold);
    machine.finishOperation(0);
}

RunResult resultOf(Machine& machine, uint8_t returnCode) {
    // A program that ends in graphics leaves its last screen as the screenshot.
    machine.screenAboutToChange();
    RunRecord& record = machine.record();
    machine.waitEnds();
    RunResult r;
    r.returnCode = returnCode;
    r.output = machine.dos().output();
    r.machine = std::string(machine.profile().name);
    r.videoMode = machine.videoBios().lastGraphicsMode();
    r.screenshot = std::move(record.screenshot);
    if (r.screenshot) {
        r.screenWidth = r.screenshot->width;
        r.screenHeight = r.screenshot->height;
    }
    r.virtualSeconds = toSeconds(machine.now());
    r.waitVirtualSeconds = toSeconds(record.waitTime);
    r.tickVectorRestored = machine.vector(0x1C) == machine.dos().tickVectorAtStart();
    r.endedInTextMode = !machine.adapter().showsGraphics();
    r.ramReadsOutsideImage = record.ramReadsOutsideProgram;
    r.ramWrites = record.ramWrites;
    r.bankSwitches = record.bankSwitches;
    r.keysLeftInBuffer = machine.keyboardBuffer().contents();
    r.fadeInSteps = record.fadeInSteps.value_or(record.loadsSinceVideoWrite);
    r.fadeOutSteps = record.fadeOutSteps;
    return r;
}

// The host build of the viewer on the machine's platform operations.
class NativeCpu {
public:
    NativeCpu(Machine& machine, const LoadedProgram& program, const RunOptions&)
        : platform_{machine, program}, viewer_{platform_} {
        platform_.viewer = &viewer_;
    }
    void run() { runViewer(viewer_); }
    void report(RunResult& r) const {
        r.cpu = "native";
        r.displayType = displayTypeName(viewer_.settings.displayType);
    }

private:
    Platform platform_;
    Viewer viewer_;
};

// The file's own code on the simulated 386, as DOS starts it.
class X86Cpu {
public:
    X86Cpu(Machine& machine, const LoadedProgram& program, const RunOptions& options)
        : machine_(machine), imageSegment_(program.imageSegment), displayTypeAt_(options.displayTypeAt),
          processor_(machine, program) {
        if (options.progress) processor_.reportProgress([&machine, progress = options.progress] { progress(machine.now()); });
    }
    void run() { processor_.run(); }
    void report(RunResult& r) const {
        r.cpu = "x86";
        r.instructions = processor_.instructions();
        r.displayType = displayTypeAt_ ? displayTypeName(static_cast<int16_t>(
                                             machine_.memory().readWord({imageSegment_, *displayTypeAt_})))
                                       : "unknown";
    }

private:
    Machine& machine_;
    uint16_t imageSegment_;
    std::optional<uint16_t> displayTypeAt_;
    X86Processor processor_;
};

// A run on either CPU: `CpuPart` starts on the loaded machine, runs the program
// until DOS ends it, and adds to the result what only it knows.
template <class CpuPart>
RunResult runOn(const std::vector<uint8_t>& exeFile, const RunOptions& options, const Profile& profile) {
    Machine machine(profile, options.timeLimit.value_or(Unlimited));
    machine.record().screenshotWanted = options.screenshot;
    LoadedProgram program = loadProgram(machine, exeFile, options.commandTail);
    startKeyboard(machine, options);
    CpuPart cpu(machine, program, options);
    if (options.watcher) options.watcher->started(machine);
    try {
        cpu.run();
    } catch (const ProgramEnded& end) {
        if (options.watcher) options.watcher->ended(machine);
        RunResult r = resultOf(machine, end.returnCode);
        cpu.report(r);
        return r;
    }
    throw MachineFault("the program's run ended without DOS ending it");
}

}  // namespace

RunResult runPicture(const std::vector<uint8_t>& exeFile, const RunOptions& options, const Profile& profile) {
    return options.cpu == Cpu::Native ? runOn<NativeCpu>(exeFile, options, profile)
                                      : runOn<X86Cpu>(exeFile, options, profile);
}

RunResult runPicture(const std::vector<uint8_t>& exeFile, const RunOptions& options) {
    return runPicture(exeFile, options, profileNamed(options.machine));
}

}  // namespace pc
