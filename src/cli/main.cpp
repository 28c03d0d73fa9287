// selfshow: makes self-displaying DOS picture files and runs them on a
// simulated PC.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <iostream>
#include <string_view>

#include "commands.h"
#include "dos/this_builds_viewer.h"
#include "jobs/command_error.h"
#include "jobs/option_words.h"
#include "maker/targets.h"
#include "word_choices.h"

namespace cli {
namespace {

// One spelling a word option takes, and the number of what it means.
struct Spelling {
    std::string word;
    int value;
};

// Lower case, without the hyphens and underscores that spellings differ by.
std::string folded(const std::string& word) {
    std::string out;
    for (unsigned char c : word)
        if (c != '-' && c != '_') out += static_cast<char>(std::tolower(c));
    return out;
}

// A word option's value: one of `spellings` in any case, turned into its
// number for CLI11 to store. `named` lists the words the error names. A
// number is no word: `--target 3` is refused like any other.
CLI::Validator wordChoice(std::vector<Spelling> spellings, std::vector<std::string> named) {
    return CLI::Validator(
        [spellings, named](std::string& word) -> std::string {
            for (const Spelling& s : spellings)
                if (folded(s.word) == folded(word)) {
                    word = std::to_string(s.value);
                    return "";
                }
            std::string problem = "'" + word + "' is not one of " + oneOf(named);
            if (auto meant = nearestWord(folded(word), named)) problem += "; did you mean " + *meant + "?";
            return problem;
        },
        "");
}

template <typename Enum>
Spelling spelling(std::string word, Enum value) {
    return {std::move(word), static_cast<int>(value)};
}

// A word option's value among `words` (option_words.h), its errors naming
// each value by its first word.
template <typename T, std::size_t N>
CLI::Validator wordChoice(const std::array<jobs::Word<T>, N>& words) {
    std::vector<Spelling> spellings;
    std::vector<std::string> named;
    for (const auto& [word, value] : words) {
        bool seen = false;
        for (const Spelling& s : spellings) seen = seen || s.value == static_cast<int>(value);
        if (!seen) named.emplace_back(word);
        spellings.push_back(spelling(std::string(word), value));
    }
    return wordChoice(std::move(spellings), std::move(named));
}

// A whole number among `allowed`.
CLI::Validator wholeNumber(std::vector<int> allowed) {
    return CLI::Validator(
        [allowed](std::string& text) -> std::string {
            int value = 0;
            auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
            if (error == std::errc() && end == text.data() + text.size() &&
                std::find(allowed.begin(), allowed.end(), value) != allowed.end())
                return "";
            std::vector<std::string> words;
            for (int n : allowed) words.push_back(std::to_string(n));
            return "'" + text + "' is not one of " + oneOf(words);
        },
        "");
}

// A whole number from `lowest` to `highest`.
CLI::Validator wholeNumber(int lowest, int highest) {
    return CLI::Validator(
        [lowest, highest](std::string& text) -> std::string {
            int value = 0;
            auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
            if (error == std::errc() && end == text.data() + text.size() && value >= lowest && value <= highest)
                return "";
            return "'" + text + "' is not a whole number from " + std::to_string(lowest) + " to " +
                   std::to_string(highest);
        },
        "");
}

void addVerbosity(CLI::App* command, Verbosity& verbosity) {
    CLI::Option* quiet = command->add_flag_callback(
        "-q,--quiet", [&verbosity] { verbosity = Verbosity::quiet; }, "Print errors only: no progress, warnings or summary");
    command->add_flag_callback("-v,--verbose", [&verbosity] { verbosity = Verbosity::verbose; },
                               "Tell what each step chose")
        ->excludes(quiet);
}

CLI::App* addRun(CLI::App& app, RunArguments& a) {
    CLI::App* run = app.add_subcommand("run", "Run a picture file on the simulated PC");
    run->add_option("--machine", a.machine, "Machine profile (default vesa)")->type_name("NAME");
    run->add_option("--cpu", a.cpu,
                    "What runs the program: native (the host build of the viewer), x86 (the file's own "
                    "code), auto (native when the file carries this build's viewer; the default)")
        ->type_name("CPU")
        ->transform(wordChoice(jobs::CpuWords));
    run->add_option("--keys", a.keys, "Keys to type: KEY[@SECONDS],...")->type_name("SCRIPT");
    run->add_option("--screenshot", a.screenshot, "Save the screen as the wait begins (PNG)")->type_name("FILE");
    run->add_option("--report", a.report, "Write a JSON summary of the run")->type_name("FILE");
    run->add_option("--time-limit", a.timeLimit,
                    "Seconds of virtual time before the run is taken to hang (default 180; a --window run "
                    "has none)")
        ->type_name("SECONDS");
    CLI::Option* record =
        run->add_option("--record", a.record, "Record the screen over the run's virtual time (GIF)")->type_name("FILE");
    CLI::Option* hold = run->add_option("--hold", a.hold,
                                        "Seconds of virtual time the screen stays once the --keys have run out, "
                                        "before Enter ends the wait (default 3 with --record, else 0)")
                            ->type_name("SECONDS");
    run->add_flag("--loop", a.loop, "Make the --record GIF play over and over")->needs(record);
    // A run follows one watcher: a recording or a window; a window's keys
    // come from its user.
    run->add_flag("--window", a.window,
                  "Show the run in a window, in real time; the keyboard types into it after any --keys")
        ->excludes(record)
        ->excludes(hold);
    addVerbosity(run, a.verbosity);
    run->add_option("PICTURE.EXE", a.picture, "The picture file")->required();
    run->add_option("DOS-TAIL", a.dosTail, "Words passed to the picture as its DOS command tail");
    // Everything behind the picture file belongs to the DOS tail, options too.
    run->positionals_at_end();
    run->footer("Options go before PICTURE.EXE: every word after it belongs to the DOS command tail.\n"
                "Exit status: the DOS return code; 125 for errors of selfshow itself (and a closed window).");
    return run;
}

// "Screen: svga 640x480x256, ..., ega 640x350x16 of 64, ... (default svga)".
std::string targetHelp() {
    std::string text = "Screen:";
    for (const maker::TargetFacts& t : maker::Targets) {
        text += std::string(&t == maker::Targets ? " " : ", ") + t.name + " " + std::to_string(t.screen.width) + "x" +
                std::to_string(t.screen.height) + "x" + std::to_string(1 << t.screen.largestBits);
        if (t.palette) text += " of " + std::to_string(t.palette);
    }
    return text + " (default " + maker::nameOf(jobs::MakeOptions{}.target) + ")";
}

CLI::App* addMake(CLI::App& app, MakeArguments& a) {
    CLI::App* make = app.add_subcommand("make", "Make picture files from images");
    make->add_option("IMAGE", a.images, "Images to make pictures of: PNG, JPEG, GIF, BMP or PCX")->required();
    make->add_option("-o,--output", a.output,
                     "The picture file to write, or a folder that gets NAME.EXE for each image")
        ->type_name("FILE")
        ->required();
    make->add_option("--target", a.target, targetHelp())
        ->type_name("SCREEN")
        ->transform(wordChoice(jobs::TargetWords));
    make->add_option("--bits", a.bitsPerPixel, "Bits per pixel: 1, 2, 3, 4 or 8 (default the target's)")
        ->type_name("N")
        ->check(wholeNumber({1, 2, 3, 4, 8}));
    make->add_option("--colours,--colors", a.colours, "Colours to choose, 2 to 2^bits (default 2^bits)")
        ->type_name("N")
        ->check(wholeNumber(2, 256));
    make->add_option("--dither", a.dither,
                     "none, floyd-steinberg (also fs) or ordered, in any case (default floyd-steinberg)")
        ->type_name("METHOD")
        ->transform(wordChoice(jobs::DitherWords));
    CLI::Option* raw =
        make->add_flag_callback("--raw", [&a] { a.coding = jobs::Coding::raw; }, "Store the lines uncoded");
    make->add_flag_callback("--rle", [&a] { a.coding = jobs::Coding::runLength; },
                            "Run-length code the lines (default: whichever is smaller)")
        ->excludes(raw);
    CLI::Option* noResize = make->add_flag("--no-resize", a.noResize, "Keep the image's own size");
    make->add_option("--size", a.size,
                     "The image's size as ImageMagick's geometry: WxH fits it in the box, WxH> only shrinks, "
                     "WxH! forces the size, W or xH sets one side, WxH^ fills the box and cuts it by --gravity; "
                     "the image keeps its shape as the target's screen shows it (default: shrunk to fit the screen)")
        ->type_name("GEOMETRY")
        ->excludes(noResize);
    make->add_option("--gravity", a.gravity,
                     "Where the image lies on the screen, padded with the background: center (the default), "
                     "north, northeast, east, southeast, south, southwest, west, or northwest (no padding)")
        ->type_name("PLACE")
        ->transform(wordChoice(jobs::GravityWords));
    make->add_option("--background", a.background,
                     "Colour under transparent pixels and around the image: #RRGGBB, RRGGBB, #RGB or a CSS "
                     "colour name such as white or navy (default black)")
        ->type_name("COLOUR");
    make->add_flag("-f,--force", a.force,
                   "Replace pictures already in the -o folder (otherwise a new name is chosen)");
    addVerbosity(make, a.verbosity);
    make->footer("Exit status: 0 when every picture was made; 125 otherwise.");
    return make;
}

CLI::App* addInfo(CLI::App& app, InfoArguments& a) {
    CLI::App* info = app.add_subcommand("info", "Print picture files' header, layout and geometry");
    info->add_option("PICTURE.EXE", a.pictures, "The picture files")->required();
    CLI::Option* json = info->add_flag("--json", a.json, "Print as JSON: an array with an object for each file");
    info->add_flag("--short", a.oneLine,
                   "One line for each file: size, colours, coding, the screen it is for, and whether it "
                   "carries this build's viewer")
        ->excludes(json);
    addVerbosity(info, a.verbosity);
    info->footer("Exit status: 0 when every file was read; 125 otherwise.");
    return info;
}

CLI::App* addExtract(CLI::App& app, ExtractArguments& a) {
    CLI::App* extract = app.add_subcommand("extract", "Write a picture file's whole picture as a palette PNG or PCX");
    extract->add_option("PICTURE.EXE", a.picture, "The picture file")->required();
    extract->add_option("-o,--output", a.output,
                        "The PNG or PCX to write, by its name's extension (- for standard output)")
        ->type_name("FILE")
        ->required();
    extract->add_option("--format", a.format, "png or pcx (default: the -o name's, else png)")
        ->type_name("FORMAT")
        ->transform(wordChoice({spelling("png", FileFormat::png), spelling("pcx", FileFormat::pcx)}, {"png", "pcx"}));
    addVerbosity(extract, a.verbosity);
    return extract;
}

CLI::App* addPreview(CLI::App& app, PreviewArguments& a) {
    CLI::App* preview =
        app.add_subcommand("preview", "Draw a picture file as every machine profile shows it, in one PNG sheet");
    preview->add_option("PICTURE.EXE", a.picture, "The picture file")->required();
    preview->add_option("-o,--output", a.output, "The PNG sheet to write")->type_name("FILE")->required();
    preview->add_option("--time-limit", a.timeLimit, "Seconds of virtual time each machine's run has (default 30)")
        ->type_name("SECONDS");
    addVerbosity(preview, a.verbosity);
    return preview;
}

// The version the viewer in this build's pictures gives for itself (its
// /VER message), so that --version names the same one.
std::string viewerVersion() {
    std::span<const uint8_t> image = dos::thisBuildsViewerImage();
    std::string_view text(reinterpret_cast<const char*>(image.data()), image.size());
    constexpr std::string_view Lead = "in this picture is ";
    std::size_t at = text.find(Lead);
    if (at == text.npos) return "unknown";
    at += Lead.size();
    std::size_t end = text.find_first_of("\r\n$", at);
    std::string version(text.substr(at, end - at));
    if (version.ends_with('.')) version.pop_back();
    return version;
}

int failed(const std::string& message) {
    std::cerr << "selfshow: " << message << "\n";
    return OwnErrorStatus;
}

// Where an error sends the user for help.
std::string helpFor(const std::string& command) {
    return " (see selfshow " + (command.empty() ? "" : command + " ") + "--help)";
}

std::string lowerFirst(std::string text) {
    if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

// CLI11's error as a sentence about what was typed. `command` is the
// subcommand being read, or nothing.
std::string sentenceOf(const CLI::ParseError& e, CLI::App* command) {
    std::string what = e.what();
    auto optionNamed = [&](const std::string& name) -> const CLI::Option* {
        return command ? command->get_option_no_throw(name) : nullptr;
    };
    if (dynamic_cast<const CLI::ExtrasError*>(&e)) {
        std::string words = what.substr(what.find(": ") + 2);
        std::string first = words.substr(0, words.find(' '));
        if (!first.starts_with("-")) return first + ": unexpected word (only options go there)";
        std::vector<std::string> names;
        if (command)
            for (const CLI::Option* o : command->get_options())
                for (const std::string& n : o->get_lnames()) names.push_back("--" + n);
        std::string sentence = first + ": unknown option";
        if (auto meant = nearestWord(first.substr(0, first.find('=')), names)) sentence += "; did you mean " + *meant + "?";
        return sentence;
    }
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&e)) {
        std::string name = what.substr(0, what.find(':'));
        if (const CLI::Option* o = optionNamed(name))
            return name + ": no value given (" + lowerFirst(o->get_description()) + ")";
        return what;
    }
    if (dynamic_cast<const CLI::RequiredError*>(&e)) {
        std::string name = what.substr(0, what.find(" is required"));
        if (const CLI::Option* o = optionNamed(name); o && !o->get_snames().empty())
            return "-" + o->get_snames().front() + " " + o->get_type_name() + " is required";
        return what;
    }
    if (dynamic_cast<const CLI::ConversionError*>(&e)) {
        // "Could not convert: --time-limit = abc"
        constexpr std::string_view Lead = "Could not convert: ";
        if (what.starts_with(Lead)) {
            std::string rest = what.substr(Lead.size());
            std::size_t equals = rest.find(" = ");
            if (equals != rest.npos)
                return rest.substr(0, equals) + ": '" + rest.substr(equals + 3) + "' is not a number";
        }
    }
    return what;
}

const std::vector<std::string> Commands = {"make", "run", "info", "extract", "preview"};

// `-o=FILE` as `-o FILE`: CLI11 would take "=FILE" for the name.
std::vector<std::string> splitShortEquals(std::vector<std::string> words) {
    std::vector<std::string> out;
    for (std::string& word : words) {
        if (word.starts_with("-o=")) {
            out.push_back("-o");
            out.push_back(word.substr(3));
        } else {
            out.push_back(std::move(word));
        }
    }
    return out;
}

// Words after the picture go to DOS; one that is one of run's own options
// was most likely meant for selfshow.
void warnAboutOptionsInTheTail(const RunArguments& a, CLI::App* run) {
    if (a.verbosity == Verbosity::quiet) return;
    for (const std::string& word : a.dosTail) {
        if (!word.starts_with("-")) continue;
        std::string name = word.substr(0, word.find('='));
        bool ours = false;
        for (const CLI::Option* o : run->get_options())
            ours = ours || o->check_name(name);
        if (ours)
            std::cerr << "selfshow: warning: " << name << " comes after " << a.picture
                      << ", so it goes to the picture's DOS command line; selfshow's options go before "
                         "the picture (DOS options start with /)\n";
    }
}

}  // namespace
}  // namespace cli

int main(int argc, char** argv) {
    using namespace cli;
    CLI::App app{"Makes self-displaying DOS picture files and runs them on a simulated PC.", "selfshow"};
    app.set_version_flag("-V,--version", "selfshow " SELFSHOW_VERSION "\nviewer in its pictures " + viewerVersion() +
                                             " (what a picture's /VER says)");
    app.require_subcommand(1);
    app.footer("selfshow help COMMAND or selfshow COMMAND --help tells more of each command.");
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

    std::vector<std::string> words(argv + 1, argv + argc);
    std::string command = words.empty() ? "" : words.front();
    auto known = [](const std::string& word) {
        return std::find(Commands.begin(), Commands.end(), word) != Commands.end();
    };
    auto unknownCommand = [&](const std::string& word) {
        std::string sentence = word + ": unknown command";
        if (auto meant = nearestWord(word, Commands)) sentence += "; did you mean " + *meant + "?";
        return failed(sentence + helpFor(""));
    };
    if (words.empty()) return failed("no command given: " + oneOf(Commands) + helpFor(""));
    if (command == "help") {
        if (words.size() == 1) return std::cout << app.help(), 0;
        if (words.size() > 2) return failed("help takes one command" + helpFor(""));
        if (!known(words[1])) return unknownCommand(words[1]);
        return std::cout << app.get_subcommand(words[1])->help("selfshow"), 0;
    }
    if (!command.starts_with("-") && !known(command)) return unknownCommand(command);
    const std::vector<std::string> topOptions = {"-h", "--help", "-V", "--version"};
    if (command.starts_with("-") && std::find(topOptions.begin(), topOptions.end(), command) == topOptions.end())
        return failed(command + ": unknown option; selfshow takes " + oneOf(topOptions) + " before a command" +
                      helpFor(""));
    // run's words after the picture are the DOS tail, left as they are.
    if (command != "run") words = splitShortEquals(std::move(words));
    std::reverse(words.begin(), words.end());  // CLI11 reads them from the back

    try {
        app.parse(words);
    } catch (const CLI::Success& e) {
        return app.exit(e);  // --help, --version
    } catch (const CLI::ParseError& e) {
        CLI::App* sub = known(command) ? app.get_subcommand(command) : nullptr;
        return failed(sentenceOf(e, sub) + helpFor(sub ? command : ""));
    }

    try {
        if (run->parsed()) {
            warnAboutOptionsInTheTail(runArguments, run);
            return runCommand(runArguments);
        }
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
