// Sizes from geometries, where the image lies on the screen, and the
// screen the viewer shows a picture on.
#include <gtest/gtest.h>

#include "maker/geometry.h"
#include "maker/placement.h"
#include "maker/targets.h"

namespace {

using maker::Gravity;
using maker::Target;
using Fit = maker::Geometry::Fit;

struct SizingCase {
    int width, height;
    const char* geometry;  // nothing: make's default for the screen
    Target target;
    std::pair<int, int> resized, kept;
};

void PrintTo(const SizingCase& c, std::ostream* out) {
    *out << c.width << "x" << c.height << " " << (c.geometry ? c.geometry : "(default)") << " for "
         << maker::nameOf(c.target);
}

class Sizing : public testing::TestWithParam<SizingCase> {};

// Pixel aspect (4/3) / (w/h): 1 for 640x480, 5/6 for 320x200, 5/12 for
// 640x200, 35/48 for 640x350, 29/45 for 720x348. The image's shape on the
// screen is its own: the side of the longer pixels is first reduced by it.
TEST_P(Sizing, KeepsTheShapeTheScreenShows) {
    const SizingCase& c = GetParam();
    maker::Screen screen = maker::screenOf(c.target);
    std::optional<maker::Geometry> g = c.geometry ? maker::parseGeometry(c.geometry) : maker::screenGeometry(screen);
    ASSERT_TRUE(g);
    maker::Sizing s = maker::sizingOf(c.width, c.height, *g, screen);
    EXPECT_EQ(s.resized, c.resized);
    EXPECT_EQ(s.kept, c.kept);
}

INSTANTIATE_TEST_SUITE_P(Geometries, Sizing, testing::Values(
    // Without --size: shrunk to fit, never enlarged.
    SizingCase{400, 300, nullptr, Target::svga, {400, 300}, {400, 300}},
    SizingCase{1280, 960, nullptr, Target::svga, {640, 480}, {640, 480}},
    SizingCase{2000, 100, nullptr, Target::vga, {640, 32}, {640, 32}},
    SizingCase{400, 300, nullptr, Target::vga256, {320, 200}, {320, 200}},      // 400 x 250, then x 0.8
    SizingCase{480, 240, nullptr, Target::cga, {480, 100}, {480, 100}},         // only the lines shrink
    SizingCase{640, 480, nullptr, Target::ega, {640, 350}, {640, 350}},
    SizingCase{960, 1440, nullptr, Target::hercules, {360, 348}, {360, 348}},   // 960 x 928, then x 348/928
    // WxH fits the box, larger or smaller: 300 x 640/451 = 425.7.
    SizingCase{451, 300, "640x480", Target::svga, {640, 426}, {640, 426}},
    SizingCase{32, 32, "640x480", Target::svga, {480, 480}, {480, 480}},
    SizingCase{32, 32, "320x200", Target::vga256, {240, 200}, {240, 200}},      // 32 x 26.7, then x 7.5
    SizingCase{400, 300, "640x350", Target::ega, {640, 350}, {640, 350}},       // 400 x 218.75, then x 1.6
    SizingCase{480, 240, "640x200", Target::cga, {640, 133}, {640, 133}},       // 480 x 100, then x 4/3
    // WxH> only shrinks.
    SizingCase{32, 32, "640x480>", Target::svga, {32, 32}, {32, 32}},
    SizingCase{451, 300, "200x200>", Target::svga, {200, 133}, {200, 133}},
    // WxH! whatever the shape.
    SizingCase{451, 300, "100x100!", Target::ega, {100, 100}, {100, 100}},
    // One side: 300 x 300/451 = 199.6; 451 x 100/300 = 150.3.
    SizingCase{451, 300, "300", Target::svga, {300, 200}, {300, 200}},
    SizingCase{451, 300, "x100", Target::svga, {150, 100}, {150, 100}},
    SizingCase{451, 300, "1000>", Target::svga, {451, 300}, {451, 300}},
    // WxH^ covers the box (451 x 1.6 = 721.6), then is cut to it.
    SizingCase{451, 300, "640x480^", Target::svga, {722, 480}, {640, 480}},
    SizingCase{960, 1440, "720x348^", Target::hercules, {720, 696}, {720, 348}}  // 960 x 928, then x 0.75
));

struct ParseCase {
    const char* text;
    std::optional<int> width, height;
    Fit fit;
};

TEST(Geometry, ReadsImageMagicksForms) {
    for (const ParseCase& c : {ParseCase{"640x480", 640, 480, Fit::within}, ParseCase{"640X480>", 640, 480, Fit::shrinkOnly},
                               ParseCase{"1x1!", 1, 1, Fit::exact}, ParseCase{"32767x2^", 32767, 2, Fit::fill},
                               ParseCase{"300", 300, std::nullopt, Fit::within},
                               ParseCase{"x100", std::nullopt, 100, Fit::within},
                               ParseCase{"300>", 300, std::nullopt, Fit::shrinkOnly}}) {
        std::optional<maker::Geometry> g = maker::parseGeometry(c.text);
        ASSERT_TRUE(g) << c.text;
        EXPECT_EQ(g->width, c.width) << c.text;
        EXPECT_EQ(g->height, c.height) << c.text;
        EXPECT_EQ(g->fit, c.fit) << c.text;
    }
}

TEST(Geometry, RefusesWhatIsNoGeometry) {
    for (const char* text : {"", "x", "12by5", "0x10", "32768x1", "1000000x1", "10x", "-5x5", "10x10q", "10x10>>",
                             "100!", "x50^", "640x480 "})
        EXPECT_FALSE(maker::parseGeometry(text)) << "'" << text << "'";
}

struct PlaceCase {
    Gravity gravity;
    int x, y;
};

// 100 x 50 on 640 x 480 leaves 540 across and 430 down.
TEST(Placed, PutsTheImageWhereItsGravitySays) {
    for (const PlaceCase& c : {PlaceCase{Gravity::northwest, 0, 0}, PlaceCase{Gravity::north, 270, 0},
                               PlaceCase{Gravity::northeast, 540, 0}, PlaceCase{Gravity::west, 0, 215},
                               PlaceCase{Gravity::center, 270, 215}, PlaceCase{Gravity::east, 540, 215},
                               PlaceCase{Gravity::southwest, 0, 430}, PlaceCase{Gravity::south, 270, 430},
                               PlaceCase{Gravity::southeast, 540, 430}})
        EXPECT_EQ(maker::placed(100, 50, 640, 480, c.gravity), (maker::Box{c.x, c.y, 100, 50}))
            << static_cast<int>(c.gravity);
    EXPECT_EQ(maker::placed(101, 51, 640, 480, Gravity::center), (maker::Box{269, 214, 101, 51})) << "halves round down";
}

TEST(Padded, PutsThePixelsInTheBoxAndCutTakesThemBack) {
    const std::vector<uint8_t> pixels = {1, 2, 3, 4};
    maker::Box box{1, 1, 2, 2};
    std::vector<uint8_t> out = maker::padded(pixels, 4, 3, box, std::vector<uint8_t>{9});
    EXPECT_EQ(out, (std::vector<uint8_t>{9, 9, 9, 9, 9, 1, 2, 9, 9, 3, 4, 9}));
    EXPECT_EQ(maker::cut(out, 4, 1, box), pixels);

    imaging::RgbImage on{2, 2, {7, 8, 9, 10, 20, 30, 7, 8, 9, 40, 50, 60}};
    EXPECT_EQ(maker::cut(on, {1, 0, 1, 2}).rgb, (std::vector<uint8_t>{10, 20, 30, 40, 50, 60}));
}

struct ShownCase {
    Target target;
    int bits, width, height;
    Target shown;
};

// The viewer's rule: 8 bits and more than 320 or 200 go to the super VGA.
TEST(ShownOn, IsTheModeTheViewerChoosesForThePicture) {
    for (const ShownCase& c : {ShownCase{Target::svga, 8, 640, 480, Target::svga},
                               ShownCase{Target::svga, 8, 32, 32, Target::vga256},
                               ShownCase{Target::svga, 8, 321, 200, Target::svga},
                               ShownCase{Target::svga, 8, 320, 201, Target::svga},
                               ShownCase{Target::vga256, 8, 320, 200, Target::vga256},
                               ShownCase{Target::vga256, 8, 400, 300, Target::svga},
                               ShownCase{Target::vga256, 4, 320, 200, Target::vga},
                               ShownCase{Target::ega, 4, 100, 100, Target::ega},
                               ShownCase{Target::cga, 1, 640, 200, Target::cga}})
        EXPECT_EQ(maker::shownOn(c.target, c.bits, c.width, c.height), c.shown)
            << maker::nameOf(c.target) << " " << c.width << "x" << c.height;
}

}  // namespace
