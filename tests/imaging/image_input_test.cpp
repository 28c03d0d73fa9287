#include <gtest/gtest.h>
#include <png.h>
#include <vips/vips8>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "imaging/files.h"
#include "imaging/gif_write.h"
#include "imaging/image_input.h"
#include "base/little_endian.h"
#include "support/scratch_folder.h"

namespace {

std::vector<uint8_t> bytesOf(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

using imaging::PngColour;

class ImageInput : public testing::Test {
protected:
    testsupport::ScratchFolder dir;
};

PngColour pixel(const imaging::RgbImage& image, int x, int y) {
    const uint8_t* p = image.rgb.data() + 3 * (std::size_t(y) * image.width + x);
    return {p[0], p[1], p[2]};
}

// A PNG through libpng, so that the colour type, depth, interlacing and
// transparency are exactly what the case says.
struct PngLayout {
    int colourType;
    int bitDepth;
    bool interlaced = false;
    std::vector<png_color> palette;
    std::vector<png_byte> paletteAlpha;  // tRNS of a palette PNG
};

void writePng(const std::filesystem::path& path, const PngLayout& layout, int width, int height,
              const std::vector<png_byte>& data) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(out);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, out);
    png_set_IHDR(png, info, width, height, layout.bitDepth, layout.colourType,
                 layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!layout.palette.empty()) png_set_PLTE(png, info, layout.palette.data(), int(layout.palette.size()));
    if (!layout.paletteAlpha.empty())
        png_set_tRNS(png, info, layout.paletteAlpha.data(), int(layout.paletteAlpha.size()), nullptr);
    png_write_info(png, info);
    std::size_t stride = data.size() / height;
    std::vector<png_bytep> rows;
    for (int y = 0; y < height; ++y) rows.push_back(const_cast<png_bytep>(data.data() + y * stride));
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(out);
}

constexpr int W = 6, H = 4;
uint8_t level(int x, int y, int channel) { return uint8_t(x * 40 + y * 9 + channel * 70); }

// Each colour type at 8 and 16 bits, plain and interlaced, against the
// colours it was made from.
struct TrueColourCase {
    const char* name;
    int colourType;
    int bitDepth;
    bool interlaced;
};

class PngColourTypes : public ImageInput, public ::testing::WithParamInterface<TrueColourCase> {};

TEST_P(PngColourTypes, ReadAsTheColoursWritten) {
    const TrueColourCase& c = GetParam();
    int channels = c.colourType == PNG_COLOR_TYPE_GRAY ? 1 : c.colourType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                   : c.colourType == PNG_COLOR_TYPE_RGB ? 3 : 4;
    bool grey = channels <= 2;
    std::vector<png_byte> data;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            for (int ch = 0; ch < channels; ++ch) {
                bool alpha = ch == (grey ? 1 : 3);
                uint8_t v = alpha ? 255 : level(x, y, ch);
                data.push_back(v);
                if (c.bitDepth == 16) data.push_back(v);  // v * 257, exactly v in 8 bits
            }
    std::filesystem::path path = dir / "in.png";
    writePng(path, {c.colourType, c.bitDepth, c.interlaced, {}, {}}, W, H, data);
    imaging::ImageInfo info = imaging::probeImage(path);
    EXPECT_EQ(info.width, W);
    EXPECT_EQ(info.height, H);
    EXPECT_FALSE(info.indexed);
    imaging::SourceImage image = imaging::readImage(path, {});
    ASSERT_EQ(image.rgb.width, W);
    ASSERT_EQ(image.rgb.height, H);
    EXPECT_FALSE(image.indexed);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            PngColour expected = grey ? PngColour{level(x, y, 0), level(x, y, 0), level(x, y, 0)}
                                      : PngColour{level(x, y, 0), level(x, y, 1), level(x, y, 2)};
            EXPECT_EQ(pixel(image.rgb, x, y), expected) << x << "," << y;
        }
}

INSTANTIATE_TEST_SUITE_P(
    Png, PngColourTypes,
    ::testing::Values(TrueColourCase{"grey8", PNG_COLOR_TYPE_GRAY, 8, false},
                      TrueColourCase{"grey16", PNG_COLOR_TYPE_GRAY, 16, false},
                      TrueColourCase{"greyAlpha8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false},
                      TrueColourCase{"rgb8", PNG_COLOR_TYPE_RGB, 8, false},
                      TrueColourCase{"rgb8interlaced", PNG_COLOR_TYPE_RGB, 8, true},
                      TrueColourCase{"rgb16", PNG_COLOR_TYPE_RGB, 16, false},
                      TrueColourCase{"rgba8", PNG_COLOR_TYPE_RGB_ALPHA, 8, false},
                      TrueColourCase{"rgba16interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 16, true}),
    [](const auto& tested) { return std::string(tested.param.name); });


int blend(int colour, int alpha, int background) { return (colour * alpha + background * (255 - alpha) + 127) / 255; }

void expectNear(PngColour got, PngColour want, int tolerance, const std::string& where) {
    EXPECT_NEAR(got.red, want.red, tolerance) << where;
    EXPECT_NEAR(got.green, want.green, tolerance) << where;
    EXPECT_NEAR(got.blue, want.blue, tolerance) << where;
}

TEST_F(ImageInput, AlphaIsCompositedOverTheBackground) {
    // Opaque, clear and half-covering pixels of one colour.
    std::vector<png_byte> data;
    for (int alpha : {255, 0, 128}) data.insert(data.end(), {200, 100, 50, png_byte(alpha)});
    std::filesystem::path path = dir / "alpha.png";
    writePng(path, {PNG_COLOR_TYPE_RGB_ALPHA, 8, false, {}, {}}, 3, 1, data);
    for (PngColour background : {PngColour{0, 0, 0}, PngColour{10, 220, 30}}) {
        imaging::SourceImage image = imaging::readImage(path, {std::nullopt, background});
        for (int x = 0; x < 3; ++x) {
            int alpha = data[4 * x + 3];
            PngColour want{uint8_t(blend(200, alpha, background.red)), uint8_t(blend(100, alpha, background.green)),
                           uint8_t(blend(50, alpha, background.blue))};
            expectNear(pixel(image.rgb, x, 0), want, 1, "x=" + std::to_string(x));
        }
    }
}

TEST_F(ImageInput, PalettePngKeepsIndexesAndTakesTransparencyIntoThePalette) {
    std::vector<png_color> palette{{200, 100, 50}, {1, 2, 3}, {90, 90, 255}, {7, 7, 7}};
    std::vector<png_byte> indices{0, 1, 2, 2, 1, 0, 3, 3};  // 8-bit depth, 4x2
    std::filesystem::path plain = dir / "plain.png", clear = dir / "clear.png";
    writePng(plain, {PNG_COLOR_TYPE_PALETTE, 8, false, palette, {}}, 4, 2, indices);
    writePng(clear, {PNG_COLOR_TYPE_PALETTE, 8, true, palette, {255, 0, 128}}, 4, 2, indices);
    EXPECT_TRUE(imaging::probeImage(plain).indexed);

    imaging::SourceImage image = imaging::readImage(plain, {std::nullopt, PngColour{10, 220, 30}});
    ASSERT_TRUE(image.indexed);
    EXPECT_EQ(image.indexed->indices, std::vector<uint8_t>(indices.begin(), indices.end()));
    EXPECT_EQ(image.indexed->palette,
              (std::vector<PngColour>{{200, 100, 50}, {1, 2, 3}, {90, 90, 255}, {7, 7, 7}}));

    PngColour background{10, 220, 30};
    image = imaging::readImage(clear, {std::nullopt, background});
    ASSERT_TRUE(image.indexed);
    EXPECT_EQ(image.indexed->indices, std::vector<uint8_t>(indices.begin(), indices.end()));
    EXPECT_EQ(image.indexed->palette[0], (PngColour{200, 100, 50}));
    EXPECT_EQ(image.indexed->palette[1], background);
    expectNear(image.indexed->palette[2], {uint8_t(blend(90, 128, 10)), uint8_t(blend(90, 128, 220)), uint8_t(blend(255, 128, 30))}, 1, "half");
    EXPECT_EQ(image.indexed->palette[3], (PngColour{7, 7, 7}));  // no tRNS entry: opaque
    EXPECT_EQ(pixel(image.rgb, 1, 0), background);
}

TEST_F(ImageInput, ResizedPalettePictureIsColoursOnly) {
    std::filesystem::path path = dir / "p.png";
    writePng(path, {PNG_COLOR_TYPE_PALETTE, 8, false, {{255, 0, 0}, {0, 0, 255}}, {}}, 4, 2,
             {0, 0, 1, 1, 0, 0, 1, 1});
    imaging::SourceImage image = imaging::readImage(path, {std::pair{8, 2}, {}});
    EXPECT_FALSE(image.indexed);
    ASSERT_EQ(image.rgb.width, 8);
    ASSERT_EQ(image.rgb.height, 2);
    expectNear(pixel(image.rgb, 0, 0), {255, 0, 0}, 8, "left");
    expectNear(pixel(image.rgb, 7, 1), {0, 0, 255}, 8, "right");
}

// Left half red, right half blue, as a JPEG with the given EXIF orientation.
void writeJpeg(const std::filesystem::path& path, int width, int height, int orientation) {
    std::vector<uint8_t> rgb;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            bool left = x < width / 2;
            rgb.insert(rgb.end(), {uint8_t(left ? 255 : 0), 0, uint8_t(left ? 0 : 255)});
        }
    vips::VImage image = vips::VImage::new_from_memory(rgb.data(), rgb.size(), width, height, 3, VIPS_FORMAT_UCHAR)
                             .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    image.set("orientation", orientation);
    image.jpegsave(path.c_str(), vips::VImage::option()->set("Q", 95));
}

TEST_F(ImageInput, JpegIsTurnedUprightByItsOrientation) {
    std::filesystem::path upright = dir / "upright.jpg", turned = dir / "turned.jpg";
    writeJpeg(upright, 32, 16, 1);
    writeJpeg(turned, 32, 16, 6);  // shown turned a quarter clockwise

    imaging::ImageInfo info = imaging::probeImage(turned);
    EXPECT_EQ(info.width, 16);
    EXPECT_EQ(info.height, 32);
    EXPECT_FALSE(info.indexed);
    EXPECT_EQ(imaging::probeImage(upright).width, 32);

    imaging::SourceImage image = imaging::readImage(turned, {});
    ASSERT_EQ(image.rgb.width, 16);
    ASSERT_EQ(image.rgb.height, 32);
    expectNear(pixel(image.rgb, 8, 4), {255, 0, 0}, 40, "top: the left half");
    expectNear(pixel(image.rgb, 8, 28), {0, 0, 255}, 40, "bottom: the right half");

    image = imaging::readImage(upright, {std::pair{8, 12}, {}});  // any aspect
    ASSERT_EQ(image.rgb.width, 8);
    ASSERT_EQ(image.rgb.height, 12);
    expectNear(pixel(image.rgb, 1, 6), {255, 0, 0}, 40, "left");
    expectNear(pixel(image.rgb, 6, 6), {0, 0, 255}, 40, "right");
}

TEST_F(ImageInput, GifGivesItsFirstFrameExactly) {
    imaging::GifFrame first{0, 0, 4, 2, {0x112233, 0x445566, 0x778899, 0xAABBCC}, {0, 1, 2, 3, 3, 2, 1, 0}, 10};
    imaging::GifFrame second{0, 0, 4, 2, {0xFF0000, 0x00FF00}, std::vector<uint8_t>(8, 1), 10};
    std::filesystem::path path = dir / "anim.gif";
    imaging::writeFileWhole(path, [&](std::FILE* out) { imaging::writeGif(out, path, 4, 2, {first, second}); });
    EXPECT_TRUE(imaging::probeImage(path).indexed);
    imaging::SourceImage image = imaging::readImage(path, {});
    ASSERT_TRUE(image.indexed);
    EXPECT_EQ(image.indexed->indices, first.indices);
    ASSERT_GE(image.indexed->palette.size(), 4u);
    EXPECT_EQ(image.indexed->palette[2], (PngColour{0x77, 0x88, 0x99}));
    EXPECT_EQ(pixel(image.rgb, 3, 0), (PngColour{0xAA, 0xBB, 0xCC}));
}

// A Windows bitmap made byte by byte: bottom line first unless topDown.
std::vector<uint8_t> bmp(int width, int height, int bits, int compression, const std::vector<uint32_t>& palette,
                         const std::vector<std::vector<uint8_t>>& linesTopFirst, bool topDown = false) {
    std::vector<uint8_t> b(54, 0);
    b[0] = 'B';
    b[1] = 'M';
    base::writeLong(b, 14, 40);
    base::writeLong(b, 18, uint32_t(width));
    base::writeLong(b, 22, uint32_t(topDown ? -height : height));
    b[26] = 1;
    b[28] = uint8_t(bits);
    base::writeLong(b, 30, uint32_t(compression));
    base::writeLong(b, 46, uint32_t(palette.size()));
    for (uint32_t c : palette) b.insert(b.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), 0});
    base::writeLong(b, 10, uint32_t(b.size()));
    for (int i = 0; i < height; ++i) {
        std::vector<uint8_t> line = linesTopFirst[topDown ? i : height - 1 - i];
        line.resize((line.size() + 3) / 4 * 4, 0);
        b.insert(b.end(), line.begin(), line.end());
    }
    return b;
}

TEST_F(ImageInput, BitmapsOfEachDepth) {
    std::vector<uint32_t> two{0x000000, 0xFFFFFF}, sixteen, many;
    for (uint32_t i = 0; i < 16; ++i) sixteen.push_back(i * 0x111111);
    for (uint32_t i = 0; i < 200; ++i) many.push_back(i << 16 | 3);
    struct Case {
        std::vector<uint8_t> file;
        std::vector<uint8_t> indices;  // empty: true colour
    } cases[] = {
        {bmp(10, 2, 1, 0, two, {{0xA5, 0x80}, {0x00, 0x40}}), {1, 0, 1, 0, 0, 1, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
        {bmp(3, 2, 4, 0, sixteen, {{0x1F, 0x30}, {0x00, 0xE0}}, true), {1, 15, 3, 0, 0, 14}},
        {bmp(3, 1, 8, 0, many, {{199, 0, 42}}), {199, 0, 42}},
        {bmp(2, 2, 24, 0, {}, {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}}), {}},
        {bmp(2, 1, 32, 0, {}, {{1, 2, 3, 99, 4, 5, 6, 99}}), {}},
    };
    for (const Case& c : cases) {
        std::filesystem::path path = dir / "in.bmp";
        imaging::writeFileWhole(path, c.file);
        imaging::SourceImage image = imaging::readImage(path, {});
        int bits = c.file[28];
        EXPECT_EQ(imaging::probeImage(path).indexed, bits <= 8) << bits;
        if (bits <= 8) {
            ASSERT_TRUE(image.indexed) << bits;
            EXPECT_EQ(image.indexed->indices, c.indices) << bits;
            continue;
        }
        EXPECT_FALSE(image.indexed);
        EXPECT_EQ(pixel(image.rgb, 0, 0), (PngColour{3, 2, 1})) << bits;  // stored blue first
        EXPECT_EQ(pixel(image.rgb, 1, 0), (PngColour{6, 5, 4})) << bits;
    }
}

// Every refusal names the file and says what is wrong.
struct BadInput {
    const char* name;
    std::function<void(const std::filesystem::path&)> make;
    const char* problem;  // what the message says after the file's name
};

std::vector<uint8_t> pngClaiming(uint32_t width, uint32_t height) {
    std::vector<uint8_t> b{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    for (uint32_t v : {width, height})
        for (int s : {24, 16, 8, 0}) b.push_back(uint8_t(v >> s));
    b.insert(b.end(), {8, 2, 0, 0, 0, 0, 0, 0, 0});
    return b;
}

std::vector<uint8_t> cut(std::vector<uint8_t> bytes, double part) {
    bytes.resize(static_cast<std::size_t>(static_cast<double>(bytes.size()) * part));
    return bytes;
}

std::vector<uint8_t> rgbPngBytes(const std::filesystem::path& scratch) {
    std::vector<png_byte> data;
    for (int i = 0; i < 64 * 64; ++i) data.insert(data.end(), {png_byte(i * 7), png_byte(i), png_byte(i >> 4)});
    writePng(scratch, {PNG_COLOR_TYPE_RGB, 8, false, {}, {}}, 64, 64, data);
    return bytesOf(scratch);
}

std::vector<uint8_t> jpegBytes(const std::filesystem::path& scratch) {
    writeJpeg(scratch, 64, 64, 1);
    return bytesOf(scratch);
}

void put(const std::filesystem::path& p, const std::vector<uint8_t>& b) { imaging::writeFileWhole(p, b); }

class BadInputs : public ImageInput, public ::testing::WithParamInterface<BadInput> {};

TEST_P(BadInputs, AreRefusedNamingTheFile) {
    std::filesystem::path path = dir / "input";
    GetParam().make(path);
    for (int read = 0; read < 2; ++read) {
        try {
            if (read) imaging::readImage(path, {});
            else imaging::probeImage(path);
            FAIL() << (read ? "read" : "probed");
        } catch (const imaging::FileError& e) {
            std::string message = e.what();
            EXPECT_EQ(message.rfind(path.string() + ": ", 0), 0u) << message;
            EXPECT_NE(message.find(GetParam().problem), std::string::npos) << message;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    ImageInput, BadInputs,
    ::testing::Values(
        BadInput{"empty", [](const auto& p) { put(p, {}); }, "empty file"},
        BadInput{"text", [](const auto& p) { put(p, std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o', '\n'}); },
                 "not an image selfshow reads"},
        BadInput{"folder", [](const auto& p) { std::filesystem::create_directory(p); }, "is a folder"},
        BadInput{"png60000", [](const auto& p) { put(p, pngClaiming(60000, 60000)); },
                 "claims 60000x60000 pixels, more than selfshow takes"},
        BadInput{"png1000000", [](const auto& p) { put(p, pngClaiming(1000000, 1000000)); },
                 "claims 1000000x1000000 pixels"},
        BadInput{"pcxBackwardsWindow",
                 [](const auto& p) {
                     std::vector<uint8_t> h(128, 0);
                     h[0] = 0x0A, h[1] = 5, h[2] = 1, h[3] = 8, h[65] = 1, h[66] = 2, h[4] = 5;
                     put(p, h);
                 },
                 "bad PCX header"},
        BadInput{"pcxHeaderCut", [](const auto& p) { put(p, {0x0A, 5, 1, 8, 0, 0}); }, "PCX header cut short"},
        BadInput{"tiff",
                 [](const auto& p) {
                     std::filesystem::path tiff = p.parent_path() / "real.tif";
                     writeJpeg(p.parent_path() / "src.jpg", 8, 8, 1);
                     vips::VImage::new_from_file((p.parent_path() / "src.jpg").c_str()).tiffsave(tiff.c_str());
                     std::filesystem::rename(tiff, p);
                 },
                 "not an image selfshow reads"},
        BadInput{"svg",
                 [](const auto& p) {
                     std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'/>";
                     put(p, std::vector<uint8_t>(svg.begin(), svg.end()));
                 },
                 "not an image selfshow reads"},
        BadInput{"bmpRunLength", [](const auto& p) { put(p, bmp(2, 1, 8, 1, {0, 1}, {{0, 1}})); },
                 "compressed or bit-field BMP"},
        BadInput{"bmp16", [](const auto& p) { put(p, bmp(2, 1, 16, 0, {}, {{0, 1, 2, 3}})); },
                 "BMP of 16 bits a pixel is not read"}),
    [](const auto& tested) { return std::string(tested.param.name); });

// Only what reads pixels can fail on the cut: probing takes the header.
TEST_F(ImageInput, TruncatedPngAndJpegAreRefusedOnReading) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* problem;
    } cases[] = {
        {"cut.png", cut(rgbPngBytes(dir / "whole.png"), 0.5), "bad PNG"},
        {"cut.jpg", cut(jpegBytes(dir / "whole.jpg"), 0.5), "bad JPEG"},
    };
    for (const Case& c : cases) {
        std::filesystem::path path = dir / c.name;
        put(path, c.bytes);
        try {
            imaging::readImage(path, {});
            FAIL() << c.name;
        } catch (const imaging::FileError& e) {
            std::string message = e.what();
            EXPECT_EQ(message.rfind(path.string() + ": " + c.problem, 0), 0u) << message;
        }
    }
}

TEST_F(ImageInput, LibvipsLoadsNothingButPngAndJpegOnceStarted) {
    writeJpeg(dir / "a.jpg", 8, 8, 1);
    imaging::probeImage(dir / "a.jpg");  // starts libvips our way
    vips::VImage::new_from_file((dir / "a.jpg").c_str()).tiffsave((dir / "a.tif").c_str());
    EXPECT_THROW(vips::VImage::new_from_file((dir / "a.tif").c_str()), vips::VError);
    std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'/>";
    put(dir / "a.svg", std::vector<uint8_t>(svg.begin(), svg.end()));
    EXPECT_THROW(vips::VImage::new_from_file((dir / "a.svg").c_str()), vips::VError);
}

}  // namespace
