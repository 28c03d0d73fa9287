// What `--record` costs: a 10-second run of a 640 by 480, 256-colour picture
// on the vesa machine with and without a recording, and one render of the
// monitor's screen (the work a recording saves on every unchanged look).
#include <benchmark/benchmark.h>

#include <cstdio>

#include "dos/viewer_image.h"
#include "pc/machine/machine.h"
#include "pc/machine/monitor.h"
#include "pc/run.h"
#include "picturefile/writer.h"
#include "jobs/record.h"

namespace {

std::vector<uint8_t> pictureFile() {
    picturefile::IndexedImage image;
    image.width = 640;
    image.height = 480;
    image.bitsPerPixel = 8;
    image.pixels.resize(640 * 480);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) image.at(x, y) = static_cast<uint8_t>((x / (1 + y % 7)) ^ y);
    return picturefile::writePictureFile(image, picturefile::Compression::raw,
                                         {selfshowViewerImage, static_cast<size_t>(selfshowViewerImageSize)});
}

pc::RunOptions tenSeconds() {
    pc::RunOptions options;
    options.keys = pc::parseKeyScript("Enter@10");
    return options;
}

void runWithoutRecording(benchmark::State& state) {
    std::vector<uint8_t> file = pictureFile();
    for (auto _ : state) benchmark::DoNotOptimize(pc::runPicture(file, tenSeconds()));
}

void runRecorded(benchmark::State& state) {
    std::vector<uint8_t> file = pictureFile();
    pc::TextFonts fonts;
    size_t bytes = 0;
    for (auto _ : state) {
        jobs::Recording recording(fonts);
        pc::RunOptions options = tenSeconds();
        options.watcher = &recording;
        pc::runPicture(file, options);
        char* buffer = nullptr;
        std::FILE* out = open_memstream(&buffer, &bytes);
        recording.write(out, "memory");
        std::fclose(out);
        std::free(buffer);
    }
    state.counters["gif_bytes"] = static_cast<double>(bytes);
}

void renderMonitorScreen(benchmark::State& state) {
    pc::Machine machine(pc::profileNamed("vga"));
    machine.videoBios().setMode(static_cast<uint8_t>(state.range(0)));
    pc::TextFonts fonts;
    for (auto _ : state) benchmark::DoNotOptimize(pc::monitorScreen(machine.adapter(), fonts));
}

}  // namespace

BENCHMARK(runWithoutRecording)->Unit(benchmark::kMillisecond);
BENCHMARK(runRecorded)->Unit(benchmark::kMillisecond);
BENCHMARK(renderMonitorScreen)->Arg(0x03)->Arg(0x12)->Arg(0x13)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
