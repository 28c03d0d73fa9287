// How fast a raw 640 by 480 256-colour picture goes line by line from the
// program's image through the super VGAs' banked window, with the banks
// switched as a program switches them, beside memcpy of the same bytes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "pc/adapters/ega_vga.h"
#include "pc/viewer_platform.h"

namespace {

constexpr int Width = 640, Height = 480;
constexpr uint16_t Image = 0x2000;

struct WindowBench {
    pc::Machine machine;
    Platform platform;
    uint16_t bank = 0xFFFF;

    explicit WindowBench(const char* profile)
        : machine(pc::profileNamed(profile)), platform{machine, pc::LoadedProgram{}} {
        std::vector<uint8_t> picture(Width * Height);
        for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<uint8_t>(i * 13 + (i >> 10));
        std::memcpy(machine.memory().ram(Image * 16), picture.data(), picture.size());
    }
};

void selectEt4000(WindowBench& b, uint8_t bank) {
    outByte(b.platform, 0x3BF, 0x03);
    outByte(b.platform, 0x3D8, 0xA0);
    outByte(b.platform, 0x3CD, static_cast<uint8_t>((bank & 0x0F) * 17));
}

void selectVesa(WindowBench& b, uint8_t bank) { setVbeWindow(b.platform, bank); }

// Each line copied whole when it lies in one bank, split where it crosses.
using BankSelect = void (*)(WindowBench&, uint8_t);

void drawRawPicture(WindowBench& b, BankSelect select) {
    for (uint32_t y = 0; y < Height; ++y) {
        uint32_t linear = y * Width;
        FarAddress from{static_cast<uint16_t>(Image + linear / 16), static_cast<uint16_t>(linear % 16)};
        uint16_t offset = static_cast<uint16_t>(linear);
        uint8_t bank = static_cast<uint8_t>(linear >> 16);
        if (bank != b.bank) select(b, bank), b.bank = bank;
        uint32_t first = std::min<uint32_t>(Width, 0x10000 - offset);
        copyFarToFar(b.platform, {0xA000, offset}, from, static_cast<uint16_t>(first));
        if (first < Width) {
            select(b, static_cast<uint8_t>(bank + 1));
            b.bank = static_cast<uint8_t>(bank + 1);
            copyFarToFar(b.platform, {0xA000, 0}, {from.segment, static_cast<uint16_t>(from.offset + first)},
                         static_cast<uint16_t>(Width - first));
        }
    }
}

// A machine runs out of virtual time after some thousands of pictures, so
// a fresh one takes over now and then (outside the timing).
void rawPictureThroughTheWindow(benchmark::State& state, const char* profile, int mode, BankSelect select) {
    auto fresh = [&] {
        auto b = std::make_unique<WindowBench>(profile);
        if (mode == 0x101) {
            setVbeMode(b->platform, 0x101);
        } else {
            setVideoMode(b->platform, static_cast<uint8_t>(mode));
        }
        return b;
    };
    auto b = fresh();
    int64_t drawn = 0;
    for (auto _ : state) {
        if (++drawn % 1000 == 0) {
            state.PauseTiming();
            b = fresh();
            state.ResumeTiming();
        }
        b->bank = 0xFFFF;
        drawRawPicture(*b, select);
    }
    state.SetBytesProcessed(state.iterations() * Width * Height);
}

void memcpyOfAPicture(benchmark::State& state) {
    std::vector<uint8_t> from(Width * Height, 0x5A), to(Width * Height);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * Width * Height);
}

}  // namespace

BENCHMARK_CAPTURE(rawPictureThroughTheWindow, vesa_640x480x8, "vesa", 0x101, selectVesa);
BENCHMARK_CAPTURE(rawPictureThroughTheWindow, et4000_640x480x8, "et4000", 0x2E, selectEt4000);
BENCHMARK(memcpyOfAPicture);
