// The host build makes its viewer state afresh for every run, where the DOS
// build's is constant-initialised in the image: its unions, whose members
// are read after other members were written, must start at zero on both,
// whatever the memory held before.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "fake_platform.h"
#include "viewer.h"

namespace {

template <typename T>
bool allZero(const T& object) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&object);
    return std::all_of(bytes, bytes + sizeof object, [](unsigned char b) { return b == 0; });
}

TEST(ViewerState, UnionsStartZeroedOnMemoryThatHeldOtherBytes) {
    for (unsigned char held : std::initializer_list<unsigned char>{0xA5, 0xFF}) {
        SCOPED_TRACE(static_cast<int>(held));
        Platform pc;
        alignas(Viewer) unsigned char memory[sizeof(Viewer)];
        std::memset(memory, held, sizeof memory);
        Viewer* v = new (memory) Viewer(pc);
        EXPECT_TRUE(allZero(v->lineTable));
        EXPECT_TRUE(allZero(v->scratch));
        v->~Viewer();
    }
}

}  // namespace
