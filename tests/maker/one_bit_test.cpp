// 1-bit screens: the share of lit pixels in an area is its linear luminance.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "maker/one_bit.h"

namespace {

using maker::Dither;

constexpr int Side = 64;

double decoded(int v) {
    double c = v / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const imaging::RgbImage& image, std::size_t i) {
    return 0.2126 * decoded(image.rgb[i * 3]) + 0.7152 * decoded(image.rgb[i * 3 + 1]) +
           0.0722 * decoded(image.rgb[i * 3 + 2]);
}

// An sRGB value whose linear light is `level`: the nearest of the 256.
uint8_t encoded(double level) {
    int best = 0;
    for (int v = 1; v < 256; ++v)
        if (std::abs(decoded(v) - level) < std::abs(decoded(best) - level)) best = v;
    return static_cast<uint8_t>(best);
}

using Pixel = std::function<maker::Colour(int x, int y)>;

imaging::RgbImage image(const Pixel& pixel) {
    imaging::RgbImage out{Side, Side, {}};
    for (int y = 0; y < Side; ++y)
        for (int x = 0; x < Side; ++x) {
            maker::Colour c = pixel(x, y);
            out.rgb.insert(out.rgb.end(), {c.red, c.green, c.blue});
        }
    return out;
}

maker::Colour grey(uint8_t v) { return {v, v, v}; }

struct ShareCase {
    const char* name;
    Pixel pixel;
};

void PrintTo(const ShareCase& c, std::ostream* os) { *os << c.name; }

class LitShare : public testing::TestWithParam<std::tuple<ShareCase, Dither>> {};

// The left and the right half each on its own: the lit pixels follow the
// light where it is, not only on the whole.
TEST_P(LitShare, IsTheLinearLuminanceOfEachHalf) {
    auto [c, dither] = GetParam();
    imaging::RgbImage in = image(c.pixel);
    std::vector<uint8_t> lit = maker::litPixels(in, dither);
    ASSERT_EQ(lit.size(), in.rgb.size() / 3);
    for (int half = 0; half < 2; ++half) {
        double light = 0, shown = 0;
        for (int y = 0; y < Side; ++y)
            for (int x = half * Side / 2; x < (half + 1) * Side / 2; ++x) {
                std::size_t i = static_cast<std::size_t>(y) * Side + x;
                ASSERT_LE(lit[i], 1);
                light += luminance(in, i), shown += lit[i];
            }
        double pixels = Side * Side / 2;
        EXPECT_NEAR(shown / pixels, light / pixels, 0.01) << (half ? "right" : "left");
    }
}

std::string dither(Dither d) {
    return d == Dither::none ? "None" : d == Dither::ordered ? "Ordered" : "FloydSteinberg";
}

std::string shareName(const testing::TestParamInfo<std::tuple<ShareCase, Dither>>& info) {
    return std::string(std::get<0>(info.param).name) + dither(std::get<1>(info.param));
}

// sRGB 128 is 21.6% of white's light, not half: dithering the coded values
// would light half of its pixels.
INSTANTIATE_TEST_SUITE_P(GreysAndGradients, LitShare, testing::Combine(testing::Values(
    ShareCase{"Grey128", [](int, int) { return grey(128); }},
    ShareCase{"DarkGrey", [](int, int) { return grey(encoded(0.03)); }},
    ShareCase{"LightGrey", [](int, int) { return grey(encoded(0.8)); }},
    ShareCase{"TwoGreys", [](int x, int) { return grey(x < Side / 2 ? 40 : 220); }},
    ShareCase{"CodedRamp", [](int x, int y) { return grey(uint8_t((x + y * Side) * 255 / (Side * Side - 1))); }},
    ShareCase{"PureGreen", [](int, int) { return maker::Colour{0, 255, 0}; }},
    ShareCase{"Orange", [](int, int) { return maker::Colour{230, 120, 20}; }}),
    testing::Values(Dither::floydSteinberg, Dither::ordered)), shareName);

// Undithered as dithered, a ramp even in linear light lights its upper
// half, black none, white all.
INSTANTIATE_TEST_SUITE_P(NearestInLight, LitShare, testing::Combine(testing::Values(
    ShareCase{"Black", [](int, int) { return grey(0); }},
    ShareCase{"White", [](int, int) { return grey(255); }},
    ShareCase{"LinearRamp", [](int x, int y) { return grey(encoded((y * Side + x + 0.5) / (Side * Side))); }}),
    testing::Values(Dither::none, Dither::floydSteinberg, Dither::ordered)), shareName);

TEST(LitPixels, BlackIsAllUnlitAndWhiteAllLit) {
    for (Dither d : {Dither::none, Dither::floydSteinberg, Dither::ordered}) {
        EXPECT_EQ(maker::litPixels(image([](int, int) { return grey(0); }), d), std::vector<uint8_t>(Side * Side, 0))
            << dither(d);
        EXPECT_EQ(maker::litPixels(image([](int, int) { return grey(255); }), d), std::vector<uint8_t>(Side * Side, 1))
            << dither(d);
    }
}

// Undithered, the brightest pixels are lit, as many as the mean luminance
// asks for: a dim ramp, all below half of white's light, still shows its
// bright end; a flat grey stays flat, lit where it is nearer white.
TEST(LitPixels, UnditheredLightsTheBrightestAsTheMeanAsks) {
    imaging::RgbImage ramp = image([](int x, int y) { return grey(encoded(0.4 * (y * Side + x) / (Side * Side))); });
    std::vector<uint8_t> lit = maker::litPixels(ramp, Dither::none);
    double light = 0, shown = 0, dimmestLit = 1, brightestUnlit = 0;
    for (std::size_t i = 0; i < lit.size(); ++i) {
        double y = luminance(ramp, i);
        light += y, shown += lit[i];
        (lit[i] ? dimmestLit : brightestUnlit) = lit[i] ? std::min(dimmestLit, y) : std::max(brightestUnlit, y);
    }
    EXPECT_NEAR(shown / static_cast<double>(lit.size()), light / static_cast<double>(lit.size()), 0.01);
    EXPECT_GE(dimmestLit, brightestUnlit);
    EXPECT_EQ(maker::litPixels(image([](int, int) { return grey(encoded(0.3)); }), Dither::none),
              std::vector<uint8_t>(Side * Side, 0));
    EXPECT_EQ(maker::litPixels(image([](int, int) { return grey(encoded(0.8)); }), Dither::none),
              std::vector<uint8_t>(Side * Side, 1));
}

// Ordered dithering repeats the 8 by 8 tile over a flat area; error
// diffusion spreads the same share without it.
TEST(LitPixels, OrderedTilesAFlatGreyAndDiffusionDoesNot) {
    imaging::RgbImage in = image([](int, int) { return grey(encoded(0.5)); });
    auto tiled = [](const std::vector<uint8_t>& p) {
        for (int y = 0; y < Side; ++y)
            for (int x = 0; x < Side; ++x)
                if (p[y * Side + x] != p[(y % 8) * Side + x % 8]) return false;
        return true;
    };
    std::vector<uint8_t> ordered = maker::litPixels(in, Dither::ordered);
    EXPECT_TRUE(tiled(ordered));
    EXPECT_NE(ordered[0], ordered[1]) << "neighbours differ at half light";
    EXPECT_FALSE(tiled(maker::litPixels(in, Dither::floydSteinberg)));
}

}  // namespace
