// make refuses images it cannot take whole (empty, cut short, not an
// image, claiming more pixels than it takes, or larger than a picture can
// be) with exit status 125 and a message naming the image, writes nothing,
// and keeps the picture file that was there.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "base/little_endian.h"
#include "selfshow_process.h"
#include "test_inputs.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes cut(Bytes bytes, std::size_t keep) {
    bytes.resize(std::min(keep, bytes.size()));
    return bytes;
}

void putBigEndian(Bytes& b, std::size_t at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) b[at + i] = static_cast<uint8_t>(value >> (8 * (bytes - 1 - i)));
}

// A GIF with a two-colour table: its screen and its one frame of one pixel
// as `screen` and `frame` (width and height alike).
Bytes gif(uint16_t screen, uint16_t frame = 1) {
    auto low = [](uint16_t v) { return uint8_t(v); };
    auto high = [](uint16_t v) { return uint8_t(v >> 8); };
    return {'G', 'I', 'F', '8', '9', 'a', low(screen), high(screen), low(screen), high(screen), 0x80, 0, 0,
            0, 0, 0, 255, 255, 255, ',', 0, 0, 0, 0, low(frame), high(frame), low(frame), high(frame), 0,
            2, 2, 0x44, 0x01, 0, ';'};
}

Bytes with(Bytes bytes, std::size_t at, std::initializer_list<uint8_t> values) {
    std::copy(values.begin(), values.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    return bytes;
}

// Where the first chunk of `type` starts (its length field).
std::size_t chunkAt(const Bytes& png, std::string_view type) {
    for (std::size_t at = 8; at + 8 <= png.size();) {
        uint32_t length = uint32_t(png[at]) << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3];
        if (std::equal(type.begin(), type.end(), png.begin() + static_cast<std::ptrdiff_t>(at) + 4)) return at;
        at += 12 + length;
    }
    ADD_FAILURE() << "no " << type << " chunk";
    return 0;
}

std::size_t chunkLength(const Bytes& png, std::size_t at) {
    return uint32_t(png[at]) << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3];
}

// The checksum of the first IDAT chunk spoiled.
Bytes idatChecksumSpoiled(Bytes png) {
    std::size_t at = chunkAt(png, "IDAT");
    png[at + 8 + chunkLength(png, at)] ^= 0xFF;
    return png;
}

// A 24-bit BMP of 4 x 4 pixels.
Bytes bmp() {
    Bytes b(54 + 4 * 4 * 3, 0x40);
    std::fill(b.begin(), b.begin() + 54, 0);
    b[0] = 'B', b[1] = 'M', b[10] = 54, b[14] = 40, b[18] = 4, b[22] = 4, b[26] = 1, b[28] = 24;
    return b;
}

// The PCX header of an 8-bit run-length picture of width x height with
// `planes` planes of `bytesPerLine`, followed by `data`.
Bytes pcx(uint16_t width, uint16_t height, uint8_t planes, uint16_t bytesPerLine, const Bytes& data) {
    Bytes b(128 + data.size(), 0);
    std::copy(data.begin(), data.end(), b.begin() + 128);
    b[0] = 0x0A, b[1] = 5, b[2] = 1, b[3] = planes == 1 ? 8 : 1;
    base::writeWord(b, 8, uint16_t(width - 1));
    base::writeWord(b, 10, uint16_t(height - 1));
    b[65] = planes;
    base::writeWord(b, 66, bytesPerLine);
    return b;
}

// The sample photo with its frame header claiming width x height.
Bytes jpegClaiming(uint16_t width, uint16_t height) {
    Bytes b = selfshow_test::readBytes(SELFSHOW_SAMPLE_PHOTO);
    for (std::size_t i = 2; i + 9 < b.size(); ++i)
        if (b[i] == 0xFF && (b[i + 1] == 0xC0 || b[i + 1] == 0xC2)) {
            putBigEndian(b, i + 5, height, 2);
            putBigEndian(b, i + 7, width, 2);
            return b;
        }
    ADD_FAILURE() << "no frame header in the sample photo";
    return b;
}

// The IHDR of a PNG claiming width x height (its checksum is never reached).
Bytes pngClaiming(uint32_t width, uint32_t height, const Bytes& png) {
    Bytes b = png;
    putBigEndian(b, 16, width, 4);
    putBigEndian(b, 20, height, 4);
    return b;
}

struct Refusal {
    const char* name;
    std::function<Bytes(const Bytes& png)> image;  // given a whole 64x64 PNG
    const char* problem;                           // the whole message after the image's name
    std::vector<std::string> options = {};
    // Else `problem` is a part of it: the figures around it follow the viewer's size.
    bool whole = true;
};

class MakeRefuses : public selfshow_test::CommandTest, public testing::WithParamInterface<Refusal> {};

TEST_P(MakeRefuses, NamingTheImageAndKeepingTheOutputThere) {
    std::vector<uint32_t> pixels(64 * 64);
    for (uint32_t i = 0; i < pixels.size(); ++i) pixels[i] = i * 0x030507;
    imaging::writeRgbPng(at("whole.png"), 64, 64, pixels);
    Bytes png = selfshow_test::readBytes(path("whole.png"));
    std::filesystem::remove(path("whole.png"));
    selfshow_test::writeBytes(at("image"), GetParam().image(png));
    selfshow_test::writeText(at("OUT.EXE"), "precious");
    std::vector<std::string> before = folderContents();

    std::vector<std::string> arguments = {"make", at("image"), "-o", at("OUT.EXE")};
    arguments.insert(arguments.end(), GetParam().options.begin(), GetParam().options.end());
    selfshow_test::Outcome o = selfshow(arguments);
    EXPECT_EQ(o.status, 125) << o.err;
    if (GetParam().whole) {
        EXPECT_EQ(o.err, "selfshow: " + at("image") + ": " + GetParam().problem + "\n");
    } else {
        EXPECT_TRUE(o.err.starts_with("selfshow: " + at("image") + ": ")) << o.err;
        EXPECT_NE(o.err.find(GetParam().problem), std::string::npos) << o.err;
        EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    }
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(folderContents(), before) << "no new file, no temporary file";
    EXPECT_EQ(selfshow_test::fileText(path("OUT.EXE")), "precious");
}

INSTANTIATE_TEST_SUITE_P(Images, MakeRefuses, testing::Values(
    Refusal{"Empty", [](const Bytes&) { return Bytes{}; }, "empty file"},
    Refusal{"Text", [](const Bytes&) { return Bytes{'h', 'i', '\n'}; },
            "not an image selfshow reads: PNG, JPEG, GIF, BMP or PCX expected"},
    Refusal{"PngCut", [](const Bytes& png) { return cut(png, png.size() / 2); }, "bad PNG: the file ends early"},
    Refusal{"PngHeaderCut", [](const Bytes& png) { return cut(png, 20); }, "bad PNG: the file ends inside its header"},
    Refusal{"PngImageDataChecksum", idatChecksumSpoiled,
            "bad PNG: the IDAT chunk is damaged (its checksum does not match)"},
    Refusal{"PngImageDataDamaged",
            [](const Bytes& png) { return with(png, chunkAt(png, "IDAT") + 8, {0x78, 0x01, 0xFF, 0xFF, 0xFF, 0xFF}); },
            "bad PNG: the image data is damaged"},
    Refusal{"JpegCut", [](const Bytes&) { return cut(selfshow_test::readBytes(SELFSHOW_SAMPLE_PHOTO), 20000); },
            "bad JPEG: the file ends early"},
    // gif(1): header and screen 0-12, colour table 13-18, the picture's
    // header 19-28, its code size 29, its data block 30-32, end 33-34.
    Refusal{"GifCutInItsHeader", [](const Bytes&) { return cut(gif(1), 16); },
            "bad GIF: the file ends inside its header"},
    Refusal{"GifCutBeforeItsPicture", [](const Bytes&) { return cut(gif(1), 19); },
            "bad GIF: the file ends before its picture"},
    Refusal{"GifCutAtItsCodeSize", [](const Bytes&) { return cut(gif(1), 29); },
            "bad GIF: the file ends inside the picture's header"},
    Refusal{"GifCutInItsImageData", [](const Bytes&) { return cut(gif(1), 32); },
            "bad GIF: the file ends inside the image data"},
    Refusal{"GifImageDataDamaged", [](const Bytes&) { return with(gif(1), 31, {0xFF, 0xFF}); },
            "bad GIF: the image data is damaged"},
    Refusal{"GifWithoutPicture", [](const Bytes&) { return with(cut(gif(1), 20), 19, {';'}); },
            "bad GIF: it holds no picture"},
    Refusal{"GifUnknownBlock", [](const Bytes&) { return with(gif(1), 19, {'x'}); },
            "bad GIF: a block of unknown kind where the picture or an extension should be"},
    Refusal{"GifScreenNoneWide", [](const Bytes&) { return with(gif(1), 6, {0, 0}); },
            "bad GIF: no pixels (a screen of 0x1)"},
    Refusal{"GifScreenNoneHigh", [](const Bytes&) { return with(gif(1), 8, {0, 0}); },
            "bad GIF: no pixels (a screen of 1x0)"},
    Refusal{"BmpCut", [](const Bytes&) { return cut(bmp(), 80); }, "BMP pixel data ends before the picture is complete"},
    Refusal{"BmpHeaderCut", [](const Bytes&) { return cut(bmp(), 30); }, "BMP header cut short"},
    Refusal{"BmpUnknownHeader", [](const Bytes&) { return with(bmp(), 14, {20}); },
            "bad BMP header: an information header of 20 bytes (40 or more expected)"},
    Refusal{"PcxCut", [](const Bytes&) { return pcx(16, 16, 1, 16, Bytes(40, 7)); },
            "PCX pixel data ends before the picture is complete"},
    Refusal{"PcxWindowBackwards", [](const Bytes&) { return with(pcx(16, 16, 1, 16, Bytes(512, 7)), 4, {20}); },
            "bad PCX header: its window ends before it starts"},
    // Headers that claim more than 100 megapixels, refused before decoding.
    Refusal{"PngClaimingAGigapixel", [](const Bytes& png) { return pngClaiming(40000, 40000, png); },
            "claims 40000x40000 pixels, more than selfshow takes (100 megapixels)"},
    Refusal{"PngSidesOverflowingTheirProduct",
            [](const Bytes& png) { return pngClaiming(0xB6B2004B, 0xFE7F0000, png); },
            "claims 3065118795x4269735936 pixels, more than selfshow takes (100 megapixels)"},
    Refusal{"JpegClaimingFourGigapixels", [](const Bytes&) { return jpegClaiming(65000, 65000); },
            "claims 65000x65000 pixels, more than selfshow takes (100 megapixels)"},
    Refusal{"GifScreenOfFourGigapixels", [](const Bytes&) { return gif(65535); },
            "claims 65535x65535 pixels, more than selfshow takes (100 megapixels)"},
    Refusal{"GifFrameOfFourGigapixels", [](const Bytes&) { return gif(1, 65535); },
            "claims 65535x65535 pixels, more than selfshow takes (100 megapixels)"},
    Refusal{"BmpClaimingAGigapixel",
            [](const Bytes&) {
                Bytes b = bmp();
                b[19] = 0x80, b[23] = 0x80;  // 32772 x 32772
                return b;
            },
            "claims 32772x32772 pixels, more than selfshow takes (100 megapixels)"},
    // A PCX of one pixel a line whose lines of four planes claim 17 GB: it
    // is refused from its size before its lines are allocated.
    Refusal{"PcxLinesBeyondItsData", [](const Bytes&) { return pcx(1, 65535, 4, 65535, Bytes(64, 0xC1)); },
            "PCX pixel data ends before the picture is complete"},
    // Pictures larger than the header holds or DOS loads, refused from the
    // size alone: before the image is decoded (its data is 64x64) and long
    // before its colours are chosen.
    Refusal{"WiderThanAPictureHolds", [](const Bytes& png) { return pngClaiming(40000, 10, png); },
            "40000 x 10 pixels; a picture has at most 32767 in each direction", {"--no-resize"}},
    Refusal{"TooLargeForDosEvenRunLengthCoded", [](const Bytes& png) { return pngClaiming(5000, 5000, png); },
            "5000 x 5000 pixels in 8 bits need a load image of at least ", {"--no-resize"}, false},
    Refusal{"TooLargeForDosAtTheSizeAsked", [](const Bytes& png) { return png; },
            "bytes run-length coded; DOS on a 640 KB machine leaves a program about 614400 (600 KB); at --size ",
            {"--size", "6000x5000"}, false},
    Refusal{"TooLargeForDosUncoded", [](const Bytes& png) { return pngClaiming(1000, 700, png); },
            "bytes uncoded; DOS on a 640 KB machine leaves a program about 614400 (600 KB); run-length coded it "
            "may fit (--rle)", {"--no-resize", "--raw"}, false}
), [](const auto& tested) { return std::string(tested.param.name); });

}  // namespace
