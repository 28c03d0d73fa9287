// selfshow: makes self-displaying DOS picture files and runs them on a
// simulated PC.
#include <CLI/CLI.hpp>

#include <iostream>
#include <map>

#include "command_error.h"
#include "commands.h"

namespace {

using namespace cli;

// --cpu's word as the number of its CpuChoice, or the problem.
std::string cpuNamed(std::string& word) {
    const std::map<std::string, CpuChoice> cpus = {
        {"native", CpuChoice::Native}, {"x86", CpuChoice::X86}, {"auto", CpuChoice::Auto}};
    auto found = cpus.find(word);
    if (found == cpus.end()) return "unknown processor '" + word + "' (native, x86 or auto)";
    word = std::to_string(static_cast<int>(found->second));
    return "";
}

CLI::App* addRun(CLI::App& app, RunArguments& a) {
    CLI::App* run = app.add_subcommand("run", "Run a picture file on the simulated PC");
    run->add_option("--machine", a.machine, "Machine profile (default vesa)");
    run->add_option("--cpu", a.cpu,
                    "What runs the program: native (the host build of the viewer), x86 (the file's own "
                    "code), auto (native when the file carries this build's viewer; the default)")
        ->transform(CLI::Validator(cpuNamed, ""));
    run->add_option("--keys", a.keys, "Keys to type: KEY[@SECONDS],...");
    run->add_option("--screenshot", a.screenshot, "Save the screen as the wait begins (PNG)");
    run->add_option("--report", a.report, "Write a JSON summary of the run");
    run->add_option("--time-limit", a.timeLimit,
                    "Seconds of virtual time before the run is taken to hang (default 180; a --window run "
                    "has none)");
    CLI::Option* record =
        run->add_option("--record", a.record, "Record the screen over the run's virtual time (GIF)");
    CLI::Option* hold = run->add_option("--hold", a.hold,
                                        "Seconds of virtual time the screen stays once the --keys have run out, "
                                        "before Enter ends the wait (default 3 with --record, else 0)");
    run->add_flag("--loop", a.loop, "Make the --record GIF play over and over")->needs(record);
    // A run follows one watcher: a recording or a window; a window's keys
    // come from its user.
    run->add_flag("--window", a.window,
                  "Show the run in a window, in real time; the keyboard types into it after any --keys")
        ->excludes(record)
        ->excludes(hold);
    run->add_option("PICTURE.EXE", a.picture, "The picture file")->required();
    run->add_option("DOS-TAIL", a.dosTail, "Words passed to the picture as its DOS command tail");
    // Everything behind the picture file belongs to the DOS tail, options too.
    run->positionals_at_end();
    run->footer("Options go before PICTURE.EXE: every word after it belongs to the DOS command tail.\n"
                "Exit status: the DOS return code; 125 for errors of selfshow itself (and a closed window).");
    return run;
}

CLI::App* addMake(CLI::App& app, MakeArguments& a) {
    CLI::App* make = app.add_subcommand("make", "Make picture files from images");
    make->add_option("IMAGE", a.images, "Images (PNG) to make pictures of")->required();
    make->add_option("-o", a.output,
                     "The picture file to write, or a folder that gets NAME.EXE for each image")
        ->required();
    const std::map<std::string, maker::Target> targets = {
        {"svga", maker::Target::svga}, {"vga256", maker::Target::vga256}, {"vga", maker::Target::vga},
        {"ega", maker::Target::ega},   {"cga", maker::Target::cga},       {"hercules", maker::Target::hercules}};
    make->add_option("--target", a.target,
                     "Screen: svga 640x480x256, vga256 320x200x256, vga 640x480x16, ega 640x350x16 of 64, "
                     "cga 640x200x2, hercules 720x348x2 (default svga)")
        ->transform(CLI::CheckedTransformer(targets, CLI::ignore_case).description(""));
    make->add_option("--bits", a.bitsPerPixel, "Bits per pixel: 1, 2, 3, 4 or 8 (default the target's)")
        ->check(CLI::IsMember({1, 2, 3, 4, 8}));
    make->add_option("--colours", a.colours, "Colours to choose, 2 to 2^bits (default 2^bits)")
        ->check(CLI::Range(2, 256));
    const std::map<std::string, maker::Dither> dithers = {{"none", maker::Dither::none},
                                                          {"floyd-steinberg", maker::Dither::floydSteinberg},
                                                          {"ordered", maker::Dither::ordered}};
    make->add_option("--dither", a.dither, "none, floyd-steinberg or ordered (default floyd-steinberg)")
        ->transform(CLI::CheckedTransformer(dithers).description(""));
    CLI::Option* raw = make->add_flag_callback("--raw", [&a] { a.coding = Coding::raw; }, "Store the lines uncoded");
    make->add_flag_callback("--rle", [&a] { a.coding = Coding::runLength; },
                            "Run-length code the lines (default: whichever is smaller)")
        ->excludes(raw);
    CLI::Option* noResize = make->add_flag("--no-resize", a.noResize, "Keep the image's own size");
    make->add_option("--size", a.size,
                     "The image's size as ImageMagick's geometry: WxH fits it in the box, WxH> only shrinks, "
                     "WxH! forces the size, W or xH sets one side, WxH^ fills the box and cuts it by --gravity; "
                     "the image keeps its shape as the target's screen shows it (default: shrunk to fit the screen)")
        ->excludes(noResize);
    const std::map<std::string, maker::Gravity> gravities = {
        {"northwest", maker::Gravity::northwest}, {"north", maker::Gravity::north},
        {"northeast", maker::Gravity::northeast}, {"west", maker::Gravity::west},
        {"center", maker::Gravity::center},       {"east", maker::Gravity::east},
        {"southwest", maker::Gravity::southwest}, {"south", maker::Gravity::south},
        {"southeast", maker::Gravity::southeast}};
    make->add_option("--gravity", a.gravity,
                     "Where the image lies on the screen, padded with the background: center (the default), "
                     "north, northeast, east, southeast, south, southwest, west, or northwest (no padding)")
        ->transform(CLI::CheckedTransformer(gravities, CLI::ignore_case).description(""));
    make->add_option("--background", a.background, "Colour under transparent pixels and around the image, RRGGBB (default 000000)");
    make->add_flag("--force", a.force, "Replace pictures already in the -o folder (otherwise a new name is chosen)");
    make->footer("Exit status: 0 when every picture was made; 125 otherwise.");
    return make;
}

CLI::App* addInfo(CLI::App& app, InfoArguments& a) {
    CLI::App* info = app.add_subcommand("info", "Print a picture file's header, layout and geometry");
    info->add_option("PICTURE.EXE", a.picture, "The picture file")->required();
    info->add_flag("--json", a.json, "Print as JSON");
    return info;
}

CLI::App* addExtract(CLI::App& app, ExtractArguments& a) {
    CLI::App* extract = app.add_subcommand("extract", "Write a picture file's whole picture as a palette PNG");
    extract->add_option("PICTURE.EXE", a.picture, "The picture file")->required();
    extract->add_option("-o", a.output, "The PNG to write")->required();
    return extract;
}

CLI::App* addPreview(CLI::App& app, PreviewArguments& a) {
    CLI::App* preview =
        app.add_subcommand("preview", "Draw a picture file as every machine profile shows it, in one PNG sheet");
    preview->add_option("PICTURE.EXE", a.picture, "The picture file")->required();
    preview->add_option("-o", a.output, "The PNG sheet to write")->required();
    preview->add_option("--time-limit", a.timeLimit, "Seconds of virtual time each machine's run has (default 30)");
    return preview;
}

int failed(const std::string& message) {
    std::cerr << "selfshow: " << message << "\n";
    return OwnErrorStatus;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Makes self-displaying DOS picture files and runs them on a simulated PC.", "selfshow"};
    app.set_version_flag("--version", "selfshow " SELFSHOW_VERSION);
    app.require_subcommand(1);
    RunArguments runArguments;
    MakeArguments makeArguments;
    InfoArguments infoArguments;
    ExtractArguments extractArguments;
    PreviewArguments previewArguments;
    CLI::App* run = addRun(app, runArguments);
    CLI::App* make = addMake(app, makeArguments);
    CLI::App* info = addInfo(app, infoArguments);
    CLI::App* extract = addExtract(app, extractArguments);
    CLI::App* preview = addPreview(app, previewArguments);

    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& e) {
        return app.exit(e);  // --help, --version
    } catch (const CLI::ParseError& e) {
        return failed(std::string(e.what()) + " (see selfshow --help)");
    }

    try {
        if (run->parsed()) return runCommand(runArguments);
        if (make->parsed()) return makeCommand(makeArguments);
        if (info->parsed()) return infoCommand(infoArguments);
        if (extract->parsed()) return extractCommand(extractArguments);
        if (preview->parsed()) return previewCommand(previewArguments);
    } catch (const std::bad_alloc&) {
        return failed("out of memory");
    } catch (const std::exception& e) {
        return failed(e.what());
    }
    return OwnErrorStatus;
}
