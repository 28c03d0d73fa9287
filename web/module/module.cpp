// The WebAssembly module behind the page: the command's work on bytes the
// page hands over, answered as JavaScript objects. Every call answers
// { error } instead of throwing, so that the page shows selfshow's own
// message ("photo.png: bad PNG: the file ends early").
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "command_error.h"
#include "dos_tail.h"
#include "imaging/image_input.h"
#include "info_description.h"
#include "make_picture.h"
#include "pc/machine/machine.h"
#include "pc/machine/monitor.h"
#include "pc/run.h"
#include "preview_sheet.h"
#include "record.h"
#include "run_choice.h"
#include "run_report.h"
#include "web_run.h"

namespace web {
namespace {

using emscripten::val;

std::vector<uint8_t> bytesOf(const val& array) { return emscripten::convertJSArrayToNumberVector<uint8_t>(array); }

val arrayOf(const std::vector<uint8_t>& bytes) {
    return val(emscripten::typed_memory_view(bytes.size(), bytes.data())).call<val>("slice");
}

std::string text(const val& options, const char* member, const std::string& otherwise) {
    val v = options[member];
    return v.isUndefined() || v.isNull() ? otherwise : v.as<std::string>();
}

val failure(const std::string& message) {
    val answer = val::object();
    answer.set("error", message);
    return answer;
}

// The call, its selfshow errors and the library errors that name their
// file become { error }; a lack of memory too, which a page can survive.
template <typename Call>
val answered(Call call) {
    try {
        return call();
    } catch (const std::bad_alloc&) {
        return failure("out of memory");
    } catch (const std::exception& e) {
        return failure(e.what());
    }
}

// A word of the page's option lists, the command's own spelling.
template <typename T, std::size_t N>
T chosen(const std::string& option, const std::string& word, const std::pair<const char*, T> (&words)[N]) {
    for (const auto& [name, value] : words)
        if (word == name) return value;
    throw cli::CommandError(option, "unknown choice '" + word + "'");
}

constexpr std::pair<const char*, maker::Target> Targets[] = {
    {"svga", maker::Target::svga}, {"vga256", maker::Target::vga256}, {"vga", maker::Target::vga},
    {"ega", maker::Target::ega},   {"cga", maker::Target::cga},       {"hercules", maker::Target::hercules}};
constexpr std::pair<const char*, maker::Dither> Dithers[] = {{"floyd-steinberg", maker::Dither::floydSteinberg},
                                                             {"ordered", maker::Dither::ordered},
                                                             {"none", maker::Dither::none}};
constexpr std::pair<const char*, maker::Gravity> Gravities[] = {
    {"center", maker::Gravity::center},       {"north", maker::Gravity::north},
    {"northeast", maker::Gravity::northeast}, {"east", maker::Gravity::east},
    {"southeast", maker::Gravity::southeast}, {"south", maker::Gravity::south},
    {"southwest", maker::Gravity::southwest}, {"west", maker::Gravity::west},
    {"northwest", maker::Gravity::northwest}};

// { target, dither, gravity, background } with the command's defaults.
cli::MakeArguments makeArguments(const val& options) {
    cli::MakeArguments a;
    a.target = chosen("target", text(options, "target", "svga"), Targets);
    a.dither = chosen("dither", text(options, "dither", "floyd-steinberg"), Dithers);
    a.gravity = chosen("gravity", text(options, "gravity", "center"), Gravities);
    std::string background = text(options, "background", "");
    if (!background.empty()) a.background = background;
    cli::backgroundOf(a);
    return a;
}

// What `selfshow make` says of the picture it wrote, as one line.
std::string summaryOf(const cli::MadePicture& made, const std::string& output) {
    const picturefile::IndexedImage& p = made.picture;
    double psnr = cli::qualityOf(made);
    char quality[32];
    std::snprintf(quality, sizeof quality, std::isinf(psnr) ? "exact" : "PSNR %.1f dB", psnr);
    std::string line = output + ": " + std::to_string(p.width) + " x " + std::to_string(p.height);
    if (p.width != made.box.width || p.height != made.box.height)
        line += " (the image " + std::to_string(made.box.width) + " x " + std::to_string(made.box.height) + " at " +
                std::to_string(made.box.x) + ", " + std::to_string(made.box.y) + ")";
    return line + ", " + std::to_string(cli::coloursUsed(p)) + " colours in " + std::to_string(p.bitsPerPixel) +
           " bits" + (made.ownPalette ? " (its own palette)" : "") + ", " +
           (made.runLength ? "run-length coded" : "raw") + ", " + std::to_string(made.file.size()) + " bytes, " +
           quality;
}

val madeAnswer(imaging::SourceImage source, const maker::Sizing& sizing, const cli::MakeArguments& a,
               const std::string& name) {
    maker::ColourChoice choice = cli::colourChoiceOf(a);
    std::string output = imaging::ImageFile{name, {}}.name.stem().string() + ".exe";
    val warnings = val::array();
    cli::MakeTelling telling;
    telling.warning = [&](const std::string& why) { warnings.call<void>("push", name + ": warning: " + why); };
    cli::MadePicture made = cli::makePicture(std::move(source), sizing, a, choice, name, output, telling);
    val answer = val::object();
    answer.set("file", arrayOf(made.file));
    answer.set("summary", summaryOf(made, output));
    answer.set("warnings", warnings);
    return answer;
}

// { width, height, here }: the size selfshow reads from the header, and
// whether this module decodes the file (PNG, GIF, BMP, PCX) or the browser
// must (JPEG, and for `here` false with an error, anything else it can).
val probeImage(const val& bytes, const std::string& name) {
    return answered([&] {
        imaging::ImageFile file{name, bytesOf(bytes)};
        bool jpeg = file.bytes.size() >= 3 && file.bytes[0] == 0xFF && file.bytes[1] == 0xD8 && file.bytes[2] == 0xFF;
        val answer = val::object();
        answer.set("here", !jpeg);
        if (jpeg) return answer;
        imaging::ImageInfo info = imaging::probeImage(file);
        answer.set("width", info.width);
        answer.set("height", info.height);
        return answer;
    });
}

// { width, height }: the size the browser resizes an image of this size to.
val readSize(int width, int height, const std::string& name, const val& options) {
    return answered([&] {
        cli::MakeArguments a = makeArguments(options);
        maker::Sizing sizing = cli::sizingFor(name, width, height, a, cli::colourChoiceOf(a));
        val answer = val::object();
        answer.set("width", sizing.resized.first);
        answer.set("height", sizing.resized.second);
        return answer;
    });
}

// A picture of an image file that needs no resizing, decoded here.
val makeFromFile(const val& bytes, const std::string& name, const val& options) {
    return answered([&] {
        cli::MakeArguments a = makeArguments(options);
        imaging::ImageFile file{name, bytesOf(bytes)};
        imaging::ImageInfo info = imaging::probeImage(file);
        maker::Sizing sizing = cli::sizingFor(name, info.width, info.height, a, cli::colourChoiceOf(a));
        if (sizing.resized != std::pair{info.width, info.height})
            throw cli::CommandError(name, "needs resizing, which the browser does");
        imaging::ReadRequest request;
        request.background = cli::backgroundOf(a);
        return madeAnswer(imaging::readImage(file, request), sizing, a, name);
    });
}

// { width, height, rgba }: an image this module reads, at its own size and
// composited over the background, for the browser to resize.
val decodeImage(const val& bytes, const std::string& name, const val& options) {
    return answered([&] {
        cli::MakeArguments a = makeArguments(options);
        imaging::ReadRequest request;
        request.background = cli::backgroundOf(a);
        imaging::RgbImage rgb = imaging::readImage(imaging::ImageFile{name, bytesOf(bytes)}, request).rgb;
        std::vector<uint8_t> rgba(std::size_t(rgb.width) * rgb.height * 4, 255);
        for (std::size_t i = 0; i < std::size_t(rgb.width) * rgb.height; ++i)
            std::copy_n(&rgb.rgb[3 * i], 3, &rgba[4 * i]);
        val answer = val::object();
        answer.set("width", rgb.width);
        answer.set("height", rgb.height);
        answer.set("rgba", arrayOf(rgba));
        return answer;
    });
}

// A picture of RGBA pixels the browser decoded and resized to readSize's
// size, alpha composited over the background as libvips composites it.
val makeFromPixels(const val& rgba, int width, int height, int ownWidth, int ownHeight, const std::string& name,
                   const val& options) {
    return answered([&] {
        cli::MakeArguments a = makeArguments(options);
        maker::Sizing sizing = cli::sizingFor(name, ownWidth, ownHeight, a, cli::colourChoiceOf(a));
        if (sizing.resized != std::pair{width, height})
            throw cli::CommandError(name, "pixels of " + std::to_string(width) + "x" + std::to_string(height) +
                                              " where " + std::to_string(sizing.resized.first) + "x" +
                                              std::to_string(sizing.resized.second) + " are read");
        std::vector<uint8_t> pixels = bytesOf(rgba);
        if (pixels.size() != std::size_t(width) * height * 4) throw cli::CommandError(name, "not width x height RGBA pixels");
        imaging::PngColour b = cli::backgroundOf(a);
        const uint8_t under[3] = {b.red, b.green, b.blue};
        imaging::SourceImage source;
        source.rgb = {width, height, std::vector<uint8_t>(std::size_t(width) * height * 3)};
        for (std::size_t i = 0; i < std::size_t(width) * height; ++i)
            for (int c = 0; c < 3; ++c)
                source.rgb.rgb[3 * i + c] =
                    uint8_t((pixels[4 * i + c] * pixels[4 * i + 3] + under[c] * (255 - pixels[4 * i + 3])) / 255);
        return madeAnswer(std::move(source), sizing, a, name);
    });
}

// { text, json, shortLine, warnings }: what `selfshow info` prints.
val info(const val& bytes, const std::string& name) {
    return answered([&] {
        std::vector<uint8_t> file = bytesOf(bytes);
        cli::PictureDescription d = cli::describePicture(name, file, file.size());
        val answer = val::object();
        answer.set("text", d.text);
        answer.set("shortLine", d.shortLine);
        answer.set("json", cli::jsonDocument(d.json));
        val warnings = val::array();
        for (const std::string& w : d.warnings) warnings.call<void>("push", w);
        answer.set("warnings", warnings);
        return answer;
    });
}

val rgbaOf(const pc::Screen& screen) {
    std::vector<uint8_t> rgba = screenRgba(screen);
    val answer = val::object();
    answer.set("width", screen.width);
    answer.set("height", screen.height);
    answer.set("rgba", arrayOf(rgba));
    return answer;
}

pc::RunOptions runOptions(const val& options, std::optional<pc::Nanoseconds> limit) {
    pc::RunOptions run;
    run.machine = text(options, "machine", "vesa");
    const std::vector<std::string>& names = pc::profileNames();
    if (std::find(names.begin(), names.end(), run.machine) == names.end())
        throw cli::CommandError("machine", "unknown machine '" + run.machine + "'");
    run.commandTail = cli::joinDosTail(tailWords(text(options, "tail", "")));
    run.timeLimit = limit;
    std::string keys = text(options, "keys", "");
    try {
        if (!keys.empty()) run.keys = pc::parseKeyScript(keys, limit);
    } catch (const std::invalid_argument& e) {
        throw cli::CommandError("keys", e.what());
    }
    return run;
}

pc::RunResult runOn(const std::vector<uint8_t>& file, const std::string& name, pc::RunOptions run,
                    const val& options) {
    cli::CpuChoice cpu = cpuNamed(text(options, "cpu", "auto"));
    try {
        return pc::runPicture(file, cli::chooseCpu(std::move(run), cpu, file));
    } catch (const pc::LoadError& e) {
        throw cli::CommandError(name, e.what());
    } catch (const pc::MachineFault& e) {
        throw cli::CommandError(name, e.what());
    } catch (const std::invalid_argument& e) {
        throw cli::CommandError(name, e.what());
    }
}

// { returnCode, output, report, screenshot: { width, height, rgba } }, as
// `selfshow run --report --screenshot` would write them, not paced.
val run(const val& bytes, const std::string& name, const val& options) {
    return answered([&] {
        std::vector<uint8_t> file = bytesOf(bytes);
        pc::RunResult r = runOn(file, name, runOptions(options, pc::DefaultRunTimeLimit), options);
        val answer = val::object();
        answer.set("returnCode", r.returnCode & 0xFF);
        answer.set("output", r.output);
        answer.set("report", cli::reportOf(r));
        answer.set("screenshot", r.screenshot ? rgbaOf(*r.screenshot) : val::null());
        return answer;
    });
}

// { gif }: the run recorded as `selfshow run --record` records it, the
// finished picture held for 3 seconds.
val record(const val& bytes, const std::string& name, const val& options) {
    return answered([&] {
        std::vector<uint8_t> file = bytesOf(bytes);
        cli::Recording recording(pageFonts());
        pc::RunOptions run = runOptions(options, pc::DefaultRunTimeLimit);
        run.hold = pc::seconds(3);
        run.screenshot = false;
        run.watcher = &recording;
        runOn(file, name, std::move(run), options);
        // In memory: the page has no file system.
        char* written = nullptr;
        std::size_t length = 0;
        std::FILE* out = open_memstream(&written, &length);
        if (!out) throw std::bad_alloc();
        try {
            recording.write(out, name + ".gif");
        } catch (...) {
            std::fclose(out);
            std::free(written);
            throw;
        }
        std::fclose(out);
        std::vector<uint8_t> gif(written, written + length);
        std::free(written);
        val answer = val::object();
        answer.set("gif", arrayOf(gif));
        return answer;
    });
}

// { width, height, rgba, cells }: the preview sheet of every machine, each
// cell's line as `selfshow preview` prints it.
val preview(const val& bytes, const std::string& name) {
    return answered([&] {
        std::vector<uint8_t> file = bytesOf(bytes);
        val cells = val::array();
        pc::Screen sheet = cli::previewSheet(name, file, cli::PreviewTimeLimit, pageFonts(), [&](const cli::SheetCell& c) {
            cells.call<void>("push", c.name + ": " + (c.screen ? c.detail : c.mark + " (" + c.detail + ")"));
        });
        val answer = rgbaOf(sheet);
        answer.set("cells", cells);
        return answer;
    });
}

val machines() {
    val names = val::array();
    for (const std::string& name : pc::profileNames()) names.call<void>("push", name);
    return names;
}

}  // namespace
}  // namespace web

EMSCRIPTEN_BINDINGS(selfshow) {
    emscripten::function("probeImage", &web::probeImage);
    emscripten::function("readSize", &web::readSize);
    emscripten::function("makeFromFile", &web::makeFromFile);
    emscripten::function("decodeImage", &web::decodeImage);
    emscripten::function("makeFromPixels", &web::makeFromPixels);
    emscripten::function("info", &web::info);
    emscripten::function("run", &web::run);
    emscripten::function("record", &web::record);
    emscripten::function("preview", &web::preview);
    emscripten::function("machines", &web::machines);
}
