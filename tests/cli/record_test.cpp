// `selfshow run --record`: the recording read back with giflib, against the
// run's own screenshot and virtual time; and the recordings it refuses.
#include <fcntl.h>
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <thread>

#include "commands.h"
#include "imaging/files.h"
#include "pc/run.h"
#include "record.h"
#include "selfshow_process.h"
#include "test_inputs.h"

using selfshow_test::CommandTest;

namespace {

// A GIF as a viewer shows it: each frame drawn over the screen so far.
struct Played {
    int width = 0, height = 0;
    std::vector<pc::Screen> screens;
    std::vector<int> centiseconds;
    std::vector<bool> coversAll;
};

Played play(const std::string& path) {
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    EXPECT_NE(gif, nullptr) << GifErrorString(error);
    Played played;
    if (!gif) return played;
    EXPECT_EQ(DGifSlurp(gif), GIF_OK) << GifErrorString(gif->Error);
    played.width = gif->SWidth;
    played.height = gif->SHeight;
    pc::Screen canvas(gif->SWidth, gif->SHeight);
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        const GifImageDesc& d = image.ImageDesc;
        EXPECT_NE(d.ColorMap, nullptr) << "frame " << i << " has its own colour table";
        if (!d.ColorMap) break;
        for (int y = 0; y < d.Height; ++y)
            for (int x = 0; x < d.Width; ++x) {
                const GifColorType& c = d.ColorMap->Colors[image.RasterBits[y * d.Width + x]];
                canvas.set(d.Left + x, d.Top + y, uint32_t{c.Red} << 16 | uint32_t{c.Green} << 8 | c.Blue);
            }
        GraphicsControlBlock control;
        EXPECT_EQ(DGifSavedExtensionToGCB(gif, i, &control), GIF_OK);
        played.screens.push_back(canvas);
        played.centiseconds.push_back(control.DelayTime);
        played.coversAll.push_back(d.Width == gif->SWidth && d.Height == gif->SHeight);
    }
    DGifCloseFile(gif, &error);
    return played;
}

// The part of a played screen where a screen of this size sits (centred).
bool showsAtCentre(const pc::Screen& played, const pc::Screen& screen) {
    int left = (played.width - screen.width) / 2, top = (played.height - screen.height) / 2;
    for (int y = 0; y < screen.height; ++y)
        for (int x = 0; x < screen.width; ++x)
            if (played.at(left + x, top + y) != screen.at(x, y)) return false;
    return true;
}

bool allBlack(const pc::Screen& s) {
    return std::all_of(s.pixels.begin(), s.pixels.end(), [](uint32_t p) { return p == 0; });
}

struct RecordedRun {
    const char* machine;
    int bits;
    const char* keys;
    int textWidth, textHeight;  // the text screen before and after
};

class Recorded : public CommandTest, public testing::WithParamInterface<RecordedRun> {};

// The recording plays for the run's virtual time, from the text screen
// (blank after the BIOS's mode set) through the picture as the screenshot
// caught it back to the text screen.
TEST_P(Recorded, PlaysTheRunFromTextToPictureToText) {
    const RecordedRun& c = GetParam();
    int colours = 1 << c.bits;
    imaging::writePalettePng(at("pic.png"), selfshow_test::palettePng(640, 480, c.bits, colours));
    cli::MakeArguments make;
    make.images = {at("pic.png")};
    make.output = at("pic.exe");
    make.target = c.bits == 8 ? maker::Target::svga : maker::Target::vga;
    make.bitsPerPixel = c.bits;
    ASSERT_EQ(cli::makeCommand(make), 0);
    pc::TextFonts fonts;
    cli::Recording recording(fonts);
    pc::RunOptions options;
    options.machine = c.machine;
    options.keys = pc::parseKeyScript(c.keys);
    options.watcher = &recording;
    pc::RunResult result = pc::runPicture(selfshow_test::readBytes(at("pic.exe")), options);
    ASSERT_TRUE(result.screenshot);
    imaging::writeFileWhole(at("r.gif"), [&](std::FILE* out) { recording.write(out, at("r.gif")); });

    Played played = play(at("r.gif"));
    ASSERT_GT(played.screens.size(), 1u);
    EXPECT_EQ(played.width, std::max(c.textWidth, result.screenshot->width));
    EXPECT_EQ(played.height, std::max(c.textHeight, result.screenshot->height));
    int total = 0;
    for (int cs : played.centiseconds) total += cs;
    EXPECT_LE(std::abs(total - std::lround(result.virtualSeconds * 100)), static_cast<long>(played.screens.size()))
        << "played " << total << " cs of a run of " << result.virtualSeconds << " s";
    EXPECT_TRUE(played.coversAll.front());
    EXPECT_TRUE(allBlack(played.screens.front())) << "the blank text screen";
    EXPECT_TRUE(allBlack(played.screens.back())) << "the text screen the viewer leaves";
    EXPECT_TRUE(std::any_of(played.screens.begin(), played.screens.end(),
                            [&](const pc::Screen& s) { return showsAtCentre(s, *result.screenshot); }))
        << "no frame shows the screenshot";
    // Only a change of mode (a frame covering all) may look like the frame
    // before: a black graphics screen gives way to a blank text screen.
    for (size_t i = 0; i + 1 < played.screens.size(); ++i) {
        EXPECT_GT(played.centiseconds[i], 0) << "frame " << i;
        if (!played.coversAll[i + 1]) {
            EXPECT_NE(played.screens[i].pixels, played.screens[i + 1].pixels) << "frames " << i << " and " << i + 1;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Machines, Recorded,
                         testing::Values(RecordedRun{"vesa", 8, "Enter@3", 720, 400},
                                         RecordedRun{"vga", 4, "Enter@1", 720, 400},
                                         RecordedRun{"ega", 4, "Enter@1", 640, 350},
                                         RecordedRun{"hercules", 1, "Enter@1", 720, 350}),
                         [](const auto& info) { return std::string(info.param.machine); });

// A fade steps through its levels at the pace of the DAC writes, about a
// millisecond a step: a recording of a /FAD run shows many of them between
// the black of the drawing and the picture, and again on the way out.
TEST_F(CommandTest, FadesPlayThroughTheirLevels) {
    imaging::writePalettePng(at("pic.png"), selfshow_test::palettePng(640, 480, 8, 256));
    cli::MakeArguments make;
    make.images = {at("pic.png")};
    make.output = at("pic.exe");
    ASSERT_EQ(cli::makeCommand(make), 0);
    pc::TextFonts fonts;
    cli::Recording recording(fonts);
    pc::RunOptions options;
    options.machine = "vesa";
    options.commandTail = " /FAD";
    options.keys = pc::parseKeyScript("Enter@2");
    options.watcher = &recording;
    pc::RunResult result = pc::runPicture(selfshow_test::readBytes(at("pic.exe")), options);
    ASSERT_TRUE(result.screenshot);
    imaging::writeFileWhole(at("r.gif"), [&](std::FILE* out) { recording.write(out, at("r.gif")); });

    Played played = play(at("r.gif"));
    int total = 0;
    for (int cs : played.centiseconds) total += cs;
    EXPECT_LE(std::abs(total - std::lround(result.virtualSeconds * 100)), static_cast<long>(played.screens.size()));
    size_t shown = played.screens.size();
    for (size_t i = 0; i < played.screens.size(); ++i)
        if (showsAtCentre(played.screens[i], *result.screenshot)) shown = std::min(shown, i);
    ASSERT_LT(shown, played.screens.size()) << "no frame shows the faded-in picture";
    auto levels = [&](size_t from, size_t to) {
        int n = 0;
        for (size_t i = from; i < to; ++i)
            if (!allBlack(played.screens[i]) && !showsAtCentre(played.screens[i], *result.screenshot)) ++n;
        return n;
    };
    EXPECT_GE(levels(0, shown), 10) << "fade-in levels";
    EXPECT_GE(levels(shown, played.screens.size()), 10) << "fade-out levels";
    EXPECT_TRUE(allBlack(played.screens.back()));
}

class RecordCommand : public CommandTest {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        imaging::writePalettePng(at("pic.png"), selfshow_test::palettePng(64, 48, 4, 16));
        ASSERT_EQ(selfshow({"make", at("pic.png"), "--target", "vga", "-o", at("pic.exe")}).status, 0);
    }
};

TEST_F(RecordCommand, WritesAGifThatImageMagickOpens) {
    ASSERT_EQ(selfshow({"run", "--record", at("r.gif"), at("pic.exe")}).status, 13);
    if (std::system("command -v identify >/dev/null") != 0) GTEST_SKIP() << "ImageMagick is not installed";
    std::string command = "identify " + selfshow_test::shellQuoted(at("r.gif")) + " >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
}

// A browser decodes the whole recording: the page's title tells what its
// image loaded as, after the load event (headless Chromium, Debian's).
TEST_F(RecordCommand, WritesAGifThatABrowserOpens) {
    if (std::system("command -v chromium >/dev/null") != 0) GTEST_SKIP() << "Chromium is not installed";
    ASSERT_EQ(selfshow({"run", "--machine", "vga", "--keys", "Enter@1", "--record", at("r.gif"), at("pic.exe")}).status,
              13);
    std::ofstream(path("page.html"))
        << "<!doctype html><title>waiting</title><img id=g src=r.gif "
           "onload=\"document.title='loaded '+this.naturalWidth+'x'+this.naturalHeight\" "
           "onerror=\"document.title='broken'\">";
    // Chromium refuses to start as root inside its sandbox; users are not root.
    std::string command = std::string("chromium --headless --disable-gpu --no-first-run --disable-background-networking "
                                      "--disable-component-update --disable-sync --allow-file-access-from-files ") +
                          (geteuid() == 0 ? "--no-sandbox " : "") + "--user-data-dir=" + at("profile") +
                          " --dump-dom file://" + at("page.html") + " >" + at("dom.txt") + " 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream dom(path("dom.txt"));
    std::string text((std::istreambuf_iterator<char>(dom)), {});
    EXPECT_NE(text.find("<title>loaded 720x480</title>"), std::string::npos) << text;
}

// selfshow started with `args`, its output thrown away, the signals it is
// sent acted on as by default (the test's own runner may ignore some).
pid_t started(std::vector<std::string> args) {
    args.insert(args.begin(), SELFSHOW_COMMAND);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&signals, signal);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    int failed = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return failed ? -1 : pid;
}

// A signal that ends a recording run, as it is written, removes the
// temporary file, and the run ends as killed by that signal.
TEST_F(RecordCommand, ASignalEndsTheRunAndLeavesNoTemporaryFile) {
    std::vector<std::string> before = folderContents();
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        // Half a second of real time on the simulated 386: a wait of 99 s.
        pid_t pid = started({"run", "--cpu", "x86", "--record", at("r.gif"), at("pic.exe"), "/W99"});
        ASSERT_GT(pid, 0);
        auto temporary = [&] {
            std::vector<std::string> names = folderContents();
            return std::any_of(names.begin(), names.end(), [](const std::string& n) { return n.starts_with(".r.gif."); });
        };
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        int status = 0;
        bool ended = false;
        while (!temporary() && !(ended = waitpid(pid, &status, WNOHANG) == pid) &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!ended) {
            kill(pid, signal);
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
        }
        ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended by itself, status " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), signal);
        EXPECT_EQ(folderContents(), before);
    }
}

// Whatever stops the recording leaves no file, not even a temporary one, and
// the input as it was.
struct Refusal {
    const char* name;
    const char* record;  // "@x" is x in the test's folder
    const char* picture;
    const char* subject;
    const char* problem;
};

class RefusedRecording : public RecordCommand, public testing::WithParamInterface<Refusal> {
protected:
    std::string expand(const std::string& word) const { return word.starts_with("@") ? at(word.substr(1)) : word; }
};

TEST_P(RefusedRecording, Exits125NamingTheFileAndLeavesNothing) {
    const Refusal& c = GetParam();
    selfshow_test::writeText(at("text.exe"), "not a program");
    std::vector<std::string> before = folderContents();
    std::string picture = selfshow_test::fileText(expand(c.picture));
    selfshow_test::Outcome o = selfshow({"run", "--record", expand(c.record), expand(c.picture)});
    EXPECT_EQ(o.status, 125) << o.err;
    EXPECT_TRUE(o.err.starts_with("selfshow: " + expand(c.subject) + ": ")) << o.err;
    EXPECT_NE(o.err.find(c.problem), std::string::npos) << o.err;
    EXPECT_EQ(folderContents(), before);
    EXPECT_EQ(selfshow_test::fileText(expand(c.picture)), picture);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedRecording,
    testing::Values(Refusal{"OverThePicture", "@pic.exe", "@pic.exe", "@pic.exe", "overwrite the input"},
                    Refusal{"IntoAMissingFolder", "@no/such/r.gif", "@pic.exe", "@no/such/r.gif", "the folder"},
                    Refusal{"IntoAFolder", "@", "@pic.exe", "@", "is a folder"},
                    Refusal{"OfAProgramThatDoesNotLoad", "@r.gif", "@text.exe", "@text.exe", "MZ"},
                    Refusal{"OntoAFullDisk", "/dev/full", "@pic.exe", "/dev/full", "cannot write"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
