// runPicture with the file's own code on the simulated 386 beside the host
// build of the viewer, on 640x480 run-length pictures with 16 and with 256
// colours (goal: x86 within 5 times native), and the processor's own pace in
// instructions per second on a guest loop.
#include <benchmark/benchmark.h>

#include <vector>

#include "dos/viewer_image.h"
#include "pc/board/profiles.h"
#include "pc/cpu/x86_processor.h"
#include "pc/dos/dos.h"
#include "pc/dos/loader.h"
#include "pc/run.h"
#include "picturefile/writer.h"

namespace {

using picturefile::Compression;

std::vector<uint8_t> benchFile(int bits) {
    picturefile::IndexedImage image;
    image.width = 640;
    image.height = 480;
    image.bitsPerPixel = bits;
    image.pixels.resize(640 * 480);
    // Stripes of varied length, like a real picture: runs and literals mixed.
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) image.at(x, y) = static_cast<uint8_t>(((x / (1 + (y % 9))) ^ (y / 4)) % (1 << bits));
    return picturefile::writePictureFile(image, Compression::runLength,
                                         {selfshowViewerImage, static_cast<size_t>(selfshowViewerImageSize)});
}

void runOn(benchmark::State& state, pc::Cpu cpu, int bits) {
    std::vector<uint8_t> file = benchFile(bits);
    pc::RunOptions options;
    options.cpu = cpu;
    options.machine = bits == 4 ? "vga" : "vesa";
    options.commandTail = " /W0";
    uint64_t instructions = 0;
    for (auto _ : state) {
        try {
            pc::RunResult result = pc::runPicture(file, options);
            instructions += result.instructions;
            benchmark::DoNotOptimize(result);
        } catch (const pc::MachineFault& fault) {
            state.SkipWithError(fault.what());
            return;
        }
    }
    state.counters["instructions/s"] = benchmark::Counter(static_cast<double>(instructions), benchmark::Counter::kIsRate);
}

// A guest loop of register work, its end through a test routine on INT 21h.
void guestLoop(benchmark::State& state) {
    std::vector<uint8_t> image = {
        0x66, 0xB9, 0x40, 0x42, 0x0F, 0x00,  // mov ecx,1000000
        0x01, 0xD8,                          // add ax,bx
        0x31, 0xC3,                          // xor bx,ax
        0x66, 0x49,                          // dec ecx
        0x75, 0xF8,                          // jnz back to the add
        0xB8, 0x00, 0x4C, 0xCD, 0x21,        // mov ax,4C00h; int 21h
    };
    image.resize(0x300, 0x90);
    std::vector<uint8_t> file = {'M', 'Z', 0x00, 0x01, 0x02, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0xFF, 0xFF,
                                 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1C, 0x00, 0x00, 0x00};
    file.resize(32, 0);
    file.insert(file.end(), image.begin(), image.end());
    uint64_t instructions = 0;
    for (auto _ : state) {
        pc::Machine machine(pc::profileNamed("vga"));
        pc::LoadedProgram program = pc::loadProgram(machine, machine.dos(), file, "");
        pc::X86Processor processor(machine, program);
        try {
            processor.run();
        } catch (const pc::ProgramEnded&) {
        }
        instructions += processor.instructions();
    }
    state.counters["instructions/s"] = benchmark::Counter(static_cast<double>(instructions), benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE(runOn, Native16Colours, pc::Cpu::Native, 4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(runOn, X86_16Colours, pc::Cpu::X86, 4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(runOn, Native256Colours, pc::Cpu::Native, 8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(runOn, X86_256Colours, pc::Cpu::X86, 8)->Unit(benchmark::kMillisecond);
BENCHMARK(guestLoop)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
