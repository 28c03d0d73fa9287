// A whole `run` of file bytes on the simulated PC, as the command does it.
// The input's first bytes choose the run:
//   byte 0   the machine profile (its number in profileNames, modulo)
//   byte 1   bits 0-1 the CPU (native, x86, auto, x86), bits 2-3 the keys
//   byte 2   the command tail's length (modulo 128; 127 is refused as DOS would)
//   then     the command tail, then the file
// Virtual time is bounded so that a program that never ends costs little:
// the simulated 386 runs some 0.5 s of virtual time a real second under the
// sanitizers and libFuzzer's hooks. Its limit lets a picture of a whole
// screen draw (0.2 s) and the key at 0.3 s come; its fades, of up to 2 s, are
// left to the host build, whose virtual time costs next to nothing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "jobs/run_choice.h"
#include "pc/machine/machine.h"
#include "pc/run.h"

namespace {

constexpr jobs::CpuChoice Cpus[] = {jobs::CpuChoice::Native, jobs::CpuChoice::X86, jobs::CpuChoice::Auto,
                                    jobs::CpuChoice::X86};
constexpr const char* KeyScripts[] = {"", "Esc", "x@0.3", "Space,F1@0.1,Enter@1.5"};
constexpr pc::Nanoseconds NativeTimeLimit = pc::seconds(2);
constexpr pc::Nanoseconds X86TimeLimit = pc::seconds(0.4);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const std::vector<std::string>& machines = pc::profileNames();
    pc::RunOptions options;
    options.machine = machines[data[0] % machines.size()];
    options.keys = pc::parseKeyScript(KeyScripts[data[1] >> 2 & 3]);
    size_t tail = std::min<size_t>(data[2] % 128, size - 3);
    options.commandTail.assign(reinterpret_cast<const char*>(data) + 3, tail);
    std::vector<uint8_t> file(data + 3 + tail, data + size);
    options = jobs::chooseCpu(options, Cpus[data[1] & 3], file);
    options.timeLimit = options.cpu == pc::Cpu::Native ? NativeTimeLimit : X86TimeLimit;
    // What the command reports as the file's problem (run_command.cpp).
    try {
        pc::runPicture(file, options);
    } catch (const pc::LoadError&) {
    } catch (const pc::MachineFault&) {
    } catch (const std::invalid_argument&) {
    }
    return 0;
}
