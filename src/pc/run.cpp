#include "pc/run.h"

#include <limits>
#include <string>
#include <utility>

#include "pc/cpu/native_processor.h"
#include "pc/cpu/x86_processor.h"
#include "viewer.h"

namespace pc {

namespace {

// Later than any run gets to.
constexpr Nanoseconds Unlimited = std::numeric_limits<Nanoseconds>::max() - 1;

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
    r.fadeInSteps = record.fades.fadeIn();
    r.fadeOutSteps = record.fades.fadeOut();
    return r;
}

// The run on the loaded machine: `processor` runs the program until DOS
// ends it.
RunResult runOn(Machine& machine, Processor& processor, const RunOptions& options) {
    if (options.watcher) options.watcher->started(machine);
    try {
        processor.run();
    } catch (const ProgramEnded& end) {
        if (options.watcher) options.watcher->ended(machine);
        return resultOf(machine, end.returnCode);
    }
    throw MachineFault("the program's run ended without DOS ending it");
}

// The host build of the viewer on the machine's platform operations.
RunResult runNative(Machine& machine, const LoadedProgram& program, const RunOptions& options) {
    NativeProcessor native(machine, program);
    RunResult r = runOn(machine, native, options);
    r.cpu = "native";
    r.displayType = displayTypeName(native.displayType());
    return r;
}

// The file's own code on the simulated 386, as DOS starts it.
RunResult runX86(Machine& machine, const LoadedProgram& program, const RunOptions& options) {
    X86Processor x86(machine, program);
    if (options.progress) x86.reportProgress([&machine, progress = options.progress] { progress(machine.now()); });
    RunResult r = runOn(machine, x86, options);
    r.cpu = "x86";
    r.instructions = x86.instructions();
    r.displayType = options.displayTypeAt ? displayTypeName(static_cast<int16_t>(machine.memory().readWord(
                                                {program.imageSegment, *options.displayTypeAt})))
                                          : "unknown";
    return r;
}

}  // namespace

std::string displayTypeName(int16_t type) {
    switch (static_cast<DisplayType>(type)) {
        case DisplayNone: return "None";
        case DisplayCGA: return "CGA";
        case DisplayEGA: return "EGA";
        case DisplayHercules: return "Hercules";
        case DisplayVGA: return "VGA";
        case DisplayTsengET4000: return "TsengET4000";
        case DisplayOak: return "Oak";
        case DisplayTrident8900: return "Trident8900";
        case DisplayParadise: return "Paradise";
        case DisplayATI: return "ATI";
        case DisplayVESA: return "VESA";
        default: return "unknown (" + std::to_string(type) + ")";
    }
}

RunResult runPicture(const std::vector<uint8_t>& exeFile, const RunOptions& options, const Profile& profile) {
    Machine machine(profile, options.timeLimit.value_or(Unlimited));
    machine.record().screenshotWanted = options.screenshot;
    LoadedProgram program = loadProgram(machine, machine.dos(), exeFile, options.commandTail);
    startKeyboard(machine, options);
    return options.cpu == Cpu::Native ? runNative(machine, program, options) : runX86(machine, program, options);
}

RunResult runPicture(const std::vector<uint8_t>& exeFile, const RunOptions& options) {
    return runPicture(exeFile, options, profileNamed(options.machine));
}

}  // namespace pc
