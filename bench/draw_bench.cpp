// How fast drawPicture puts pictures into the simulated VGA's and super VGAs'
// memory, beside
// memcpy of the same bytes and a plain byte-at-a-time decoder; and how much
// memory `selfshow run --screenshot` takes for a 640 by 480 picture.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "display/display.h"
#include "dos/viewer_image.h"
#include "draw/draw.h"
#include "pc/dos/loader.h"
#include "pc/machine/profiles.h"
#include "pc/viewer_platform.h"
#include "picture/picture.h"
#include "picturefile/writer.h"

extern char** environ;

namespace {

using picturefile::Compression;

picturefile::IndexedImage benchPicture(int width, int height, int bits) {
    picturefile::IndexedImage image;
    image.width = width;
    image.height = height;
    image.bitsPerPixel = bits;
    image.pixels.resize(static_cast<size_t>(width) * height);
    // Stripes of varied length, like a real picture: runs and literals mixed.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image.at(x, y) = static_cast<uint8_t>(((x / (1 + (y % 9))) ^ (y / 4)) % (1 << bits));
        }
    }
    return image;
}

std::vector<uint8_t> benchFile(int width, int height, int bits, Compression compression) {
    return picturefile::writePictureFile(
        benchPicture(width, height, bits), compression,
        {selfshowViewerImage, static_cast<size_t>(selfshowViewerImageSize)});
}

// A machine with the picture loaded and its mode set, ready to draw again and
// again.
struct DrawingBench {
    pc::Machine machine;
    Platform platform;
    Viewer viewer{platform};

    DrawingBench(const char* profile, DisplayType type, const std::vector<uint8_t>& file)
        : machine(pc::profileNamed(profile)), platform{machine, pc::loadProgram(machine, file, "")} {
        locatePixelData(viewer);
        viewer.settings.displayType = type;
        viewer.settings.bankedLines = type == DisplayVGA ? 0 : 0xFF;
        setDisplayMode(viewer);
    }
};

// A machine runs out of virtual time after some thousands of pictures, so a
// fresh one takes over now and then (outside the timing).
void drawPictureOn(benchmark::State& state, const char* profile, DisplayType type, int width,
                   int height, int bits, Compression compression) {
    std::vector<uint8_t> file = benchFile(width, height, bits, compression);
    auto bench = std::make_unique<DrawingBench>(profile, type, file);
    int64_t drawn = 0;
    for (auto _ : state) {
        if (++drawn % 1000 == 0) {
            state.PauseTiming();
            bench = std::make_unique<DrawingBench>(profile, type, file);
            state.ResumeTiming();
        }
        drawPicture(bench->viewer);
    }
    // Decoded bytes: what the picture's lines hold once decoded.
    int64_t decoded = static_cast<int64_t>(height) * (bits > 4 ? width : (width + 7) / 8 * bits);
    state.SetBytesProcessed(state.iterations() * decoded);
}

void drawPictureOnVga(benchmark::State& state, int width, int height, int bits,
                      Compression compression) {
    drawPictureOn(state, "vga", DisplayVGA, width, height, bits, compression);
}

void memcpyOfTheSameBytes(benchmark::State& state, int64_t bytes) {
    std::vector<uint8_t> from(static_cast<size_t>(bytes), 0x5A), to(static_cast<size_t>(bytes));
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}

// The plain decoder the viewer's must beat: one byte at a time, every line
// stored whole into a screen buffer.
void byteAtATimeDecoder(benchmark::State& state, int width, int height, int bits) {
    picturefile::IndexedImage image = benchPicture(width, height, bits);
    std::vector<uint8_t> coded = picturefile::encodePixelData(image, Compression::runLength);
    int rowBytes = bits > 4 ? width : (width + 7) / 8;
    int rows = bits > 4 ? height : height * bits;
    std::vector<uint8_t> screen(static_cast<size_t>(rowBytes) * rows);
    for (auto _ : state) {
        size_t in = 0, out = 0;
        for (int row = 0; row < rows; ++row) {
            int produced = 0;
            while (produced < rowBytes) {
                uint8_t b = coded[in++];
                int count = 1;
                if ((b & 0xC0) == 0xC0) {
                    count = b & 0x3F;
                    b = coded[in++];
                }
                for (int i = 0; i < count; ++i, ++produced) {
                    if (produced < rowBytes) screen[out++] = b;
                }
            }
        }
        benchmark::DoNotOptimize(screen.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(screen.size()));
}

// Peak resident memory of one `selfshow run --screenshot` of a 640 by 480 picture.
void runWithScreenshotPeakMemory(benchmark::State& state, int bits) {
    std::string dir = "/tmp/selfshow-bench-" + std::to_string(getpid());
    std::string picture = dir + ".exe", screenshot = dir + ".png";
    std::vector<uint8_t> file = benchFile(640, 480, bits, Compression::runLength);
    std::ofstream(picture, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                   static_cast<std::streamsize>(file.size()));
    long peakKilobytes = 0;
    for (auto _ : state) {
        const char* argv[] = {SELFSHOW_COMMAND, "run", "--screenshot", screenshot.c_str(),
                              picture.c_str(), nullptr};
        pid_t child = 0;
        if (posix_spawn(&child, SELFSHOW_COMMAND, nullptr, nullptr, const_cast<char**>(argv),
                        environ) != 0) {
            state.SkipWithError("cannot start selfshow");
            break;
        }
        int status = 0;
        rusage usage{};
        wait4(child, &status, 0, &usage);
        peakKilobytes = std::max(peakKilobytes, usage.ru_maxrss);
    }
    std::remove(picture.c_str());
    std::remove(screenshot.c_str());
    state.counters["peak_MB"] = static_cast<double>(peakKilobytes) / 1024.0;
}

}  // namespace

BENCHMARK_CAPTURE(drawPictureOnVga, 320x200x8_raw, 320, 200, 8, Compression::raw);
BENCHMARK_CAPTURE(drawPictureOnVga, 320x200x8_rle, 320, 200, 8, Compression::runLength);
BENCHMARK_CAPTURE(memcpyOfTheSameBytes, 320x200x8, 320 * 200);
BENCHMARK_CAPTURE(byteAtATimeDecoder, 320x200x8, 320, 200, 8);
BENCHMARK_CAPTURE(drawPictureOnVga, 640x480x4_raw, 640, 480, 4, Compression::raw);
BENCHMARK_CAPTURE(drawPictureOnVga, 640x480x4_rle, 640, 480, 4, Compression::runLength);
BENCHMARK_CAPTURE(memcpyOfTheSameBytes, 640x480x4, 80 * 4 * 480);
BENCHMARK_CAPTURE(byteAtATimeDecoder, 640x480x4, 640, 480, 4);
BENCHMARK_CAPTURE(drawPictureOn, vesa_640x480x8_raw, "vesa", DisplayVESA, 640, 480, 8, Compression::raw);
BENCHMARK_CAPTURE(drawPictureOn, vesa_640x480x8_rle, "vesa", DisplayVESA, 640, 480, 8,
                  Compression::runLength);
BENCHMARK_CAPTURE(drawPictureOn, et4000_640x480x8_raw, "et4000", DisplayTsengET4000, 640, 480, 8,
                  Compression::raw);
BENCHMARK_CAPTURE(drawPictureOn, et4000_640x480x8_rle, "et4000", DisplayTsengET4000, 640, 480, 8,
                  Compression::runLength);
BENCHMARK_CAPTURE(memcpyOfTheSameBytes, 640x480x8, 640 * 480);
BENCHMARK_CAPTURE(byteAtATimeDecoder, 640x480x8, 640, 480, 8);
BENCHMARK_CAPTURE(runWithScreenshotPeakMemory, 640x480x4, 4)->Iterations(3);
BENCHMARK_CAPTURE(runWithScreenshotPeakMemory, 640x480x8, 8)->Iterations(3);

BENCHMARK_MAIN();
