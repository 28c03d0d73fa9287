#include "pc/run.h"

#include "dos/this_builds_viewer.h"
#include "pc/cpu/x86_processor.h"
#include "pc/viewer_platform.h"
#include "viewer.h"

namespace pc {

namespace {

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
void startKeyboard(Machine& machine, const std::vector<ScriptedKey>& keys) {
    machine.typist().load(keys);
    machine.finishOperation(0);
}

RunResult resultOf(Machine& machine, std::string displayType, uint8_t returnCode) {
    // A program that ends in graphics leaves its last screen as the screenshot.
    machine.screenAboutToChange();
    RunRecord& record = machine.record();
    machine.waitEnds();
    RunResult r;
    r.returnCode = returnCode;
    r.output = machine.dos().output();
    r.machine = std::string(machine.profile().name);
    r.displayType = std::move(displayType);
    r.videoMode = machine.videoBios().lastGraphicsMode();
    r.screenshot = record.screenshot;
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
    r.cpu = "native";
    return r;
}

RunResult runNative(const std::vector<uint8_t>& exeFile, const RunOptions& options, const Profile& profile) {
    Machine machine(profile, options.timeLimit);
    Platform platform{machine, loadProgram(machine, exeFile, options.commandTail)};
    startKeyboard(machine, options.keys);
    Viewer viewer{platform};
    platform.viewer = &viewer;
    if (options.watcher) options.watcher->started(machine);
    try {
        runViewer(viewer);
    } catch (const ProgramEnded& end) {
        if (options.watcher) options.watcher->ended(machine);
        RunResult r = resultOf(machine, displayTypeName(viewer.settings.displayType), end.returnCode);
        r.cpu = "native";
        return r;
    }
}

// The display type that this build's viewer left in its state; another
// viewer's is not known.
std::string displayTypeLeftBy(Machine& machine, const LoadedProgram& program, const std::vector<uint8_t>& exeFile) {
    if (!dos::carriesThisBuildsViewer(exeFile)) return "unknown";
    FarPointer at{program.imageSegment, static_cast<uint16_t>(dos::thisBuildsDisplayTypeOffset())};
    return displayTypeName(static_cast<int16_t>(machine.memory().readWord(at)));
}

// The file's own code as DOS starts it.
RunResult runOnProcessor(const std::vector<uint8_t>& exeFile, const RunOptions& options, const Profile& profile) {
    Machine machine(profile, options.timeLimit);
    LoadedProgram program = loadProgram(machine, exeFile, options.commandTail);
    startKeyboard(machine, options.keys);
    X86Processor processor(machine, program);
    if (options.watcher) options.watcher->started(machine);
    try {
        processor.run();
    } catch (const ProgramEnded& end) {
        if (options.watcher) options.watcher->ended(machine);
        RunResult r = resultOf(machine, displayTypeLeftBy(machine, program, exeFile), end.returnCode);
        r.cpu = "x86";
        r.instructions = processor.instructions();
        return r;
    }
    throw MachineFault("the program's run ended without DOS ending it");
}

}  // namespace

// Auto runs natively what the host build of this build's viewer runs alike,
// and gives the simulated 386 every other file.
RunResult runPicture(const std::vector<uint8_t>& exeFile, const RunOptions& options, const Profile& profile) {
    bool native = options.cpu == Cpu::Native ||
                  (options.cpu == Cpu::Auto && dos::carriesThisBuildsViewer(exeFile));
    return native ? runNative(exeFile, options, profile) : runOnProcessor(exeFile, options, profile);
}

RunResult runPicture(const std::vector<uint8_t>& exeFile, const RunOptions& options) {
    return runPicture(exeFile, options, profileNamed(options.machine));
}

}  // namespace pc
