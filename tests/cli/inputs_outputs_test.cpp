// How the commands open what they read and write: "-" for standard input
// and output through real pipes, output formats that follow the name, and
// the names DOS starts a picture by.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "selfshow_process.h"
#include "test_inputs.h"

using selfshow_test::CommandTest;
using selfshow_test::fileText;

namespace {

struct Piped {
    int status = -1;
    std::string out, err;
};

std::string drained(int fd) {
    std::string text;
    char buffer[65536];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) != 0;)
        if (n > 0) text.append(buffer, static_cast<std::size_t>(n));
        else if (errno != EINTR) break;
    close(fd);
    return text;
}

// Runs selfshow with `input` fed to its standard input through a pipe and
// its standard output and error read from pipes: no file stands behind
// them, so nothing can be read twice, sought or renamed over.
Piped throughPipes(const std::vector<std::string>& args, const std::string& input) {
    int in[2], out[2], err[2];
    EXPECT_EQ(pipe(in), 0);
    EXPECT_EQ(pipe(out), 0);
    EXPECT_EQ(pipe(err), 0);
    pid_t child = fork();
    if (child == 0) {
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
        std::vector<char*> argv{const_cast<char*>(SELFSHOW_COMMAND)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(SELFSHOW_COMMAND, argv.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    // A command that refuses before reading closes its end: that is no failure here.
    signal(SIGPIPE, SIG_IGN);
    std::thread feeder([&] {
        for (std::size_t done = 0; done < input.size();) {
            ssize_t n = write(in[1], input.data() + done, input.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        close(in[1]);
    });
    Piped p;
    std::thread errors([&] { p.err = drained(err[0]); });
    p.out = drained(out[0]);
    feeder.join();
    errors.join();
    int raw = 0;
    waitpid(child, &raw, 0);
    p.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return p;
}

class Pipes : public CommandTest {
protected:
    void SetUp() override {
        imaging::writePalettePng(at("pic.png"), selfshow_test::palettePng(40, 30, 4, 16));
        ASSERT_EQ(selfshow({"make", at("pic.png"), "-o", at("pic.exe")}).status, 0);
    }
};

// Each command with "-" in and out gives what it gives between files: the
// output file's bytes (or, with no output file, its standard output).
struct PipeCase {
    std::vector<std::string> piped;   // with "-"
    std::string input;                // the file fed to standard input
    std::vector<std::string> named;   // the same between files
    std::string written;              // the file that run writes, or "" for its standard output
};

TEST_F(Pipes, EachCommandReadsAndWritesThroughPipes) {
    const PipeCase cases[] = {
        {{"make", "-", "-o", "-"}, "pic.png", {"make", at("pic.png"), "-o", at("file.exe")}, "file.exe"},
        {{"make", at("pic.png"), "-o", "/dev/stdout"}, "pic.png", {"make", at("pic.png"), "-o", at("file.exe")},
         "file.exe"},
        {{"extract", "-", "-o", "-"}, "pic.exe", {"extract", at("pic.exe"), "-o", at("file.png")}, "file.png"},
        {{"extract", "--format", "pcx", "-", "-o", "-"}, "pic.exe", {"extract", at("pic.exe"), "-o", at("file.pcx")},
         "file.pcx"},
        {{"preview", "--time-limit", "5", "-", "-o", "-"}, "pic.exe",
         {"preview", "--time-limit", "5", at("pic.exe"), "-o", at("sheet.png")}, "sheet.png"},
        {{"run", "--machine", "cga", "-"}, "pic.exe", {"run", "--machine", "cga", at("pic.exe")}, ""},
        {{"run", "--keys", "x", "-"}, "pic.exe", {"run", "--keys", "x", at("pic.exe")}, ""},
    };
    for (const PipeCase& c : cases) {
        std::string what = c.piped[0] + " " + c.piped[c.piped.size() - 1];
        selfshow_test::Outcome named = selfshow(c.named);
        Piped piped = throughPipes(c.piped, fileText(path(c.input)));
        EXPECT_EQ(piped.status, named.status) << what << ": " << piped.err;
        std::string expected = c.written.empty() ? named.out : fileText(path(c.written));
        EXPECT_TRUE(piped.out == expected) << what << ": " << piped.out.size() << " bytes, not " << expected.size();
        // What else the command says (make's and preview's lines) goes to standard error.
        if (!c.written.empty()) {
            EXPECT_FALSE(expected.empty()) << what;
            EXPECT_EQ(piped.err.empty(), named.out.empty()) << what << ": " << piped.err;
        }
    }
}

TEST_F(Pipes, InfoNamesStandardInput) {
    selfshow_test::Outcome named = selfshow({"info", at("pic.exe")});
    Piped piped = throughPipes({"info", "-"}, fileText(path("pic.exe")));
    ASSERT_EQ(piped.status, 0) << piped.err;
    // A pipe has no length to give: the rest is the file's.
    auto withoutLength = [](std::string text) {
        for (const char* line : {"file length: ", "bytes past the image: "}) {
            std::size_t at = text.find(line);
            if (at != std::string::npos) text.erase(at, text.find('\n', at) - at);
        }
        return text;
    };
    EXPECT_NE(piped.out.find("\nfile length: unknown (not a regular file)\n"), std::string::npos) << piped.out;
    std::string rest = named.out.substr(named.out.find('\n'));
    EXPECT_EQ(withoutLength(piped.out), withoutLength("file: standard input" + rest));
}

// A command that fails writes nothing to standard output, and says what
// failed of standard input by that name.
TEST_F(Pipes, FailureLeavesStandardOutputEmpty) {
    const std::string notAFile(5000, 'z');
    const std::string image = fileText(path("pic.png")), picture = fileText(path("pic.exe"));
    const std::tuple<std::vector<std::string>, std::string, std::string> cases[] = {
        {{"make", "-", "-o", "-"}, notAFile, "standard input: not an image selfshow reads"},
        {{"make", "--size", "32000x32000", "-", "-o", "-"}, image, "standard input: "},
        {{"make", "--raw", "--bits", "8", "--size", "1280x960", "-", "-o", "-"}, image, "standard input: 1280 x 960"},
        {{"extract", "-", "-o", "-"}, notAFile, "standard input: not a DOS executable"},
        {{"extract", "-", "-o", "-"}, picture.substr(0, 100), "standard input: "},
        {{"preview", "-", "-o", "-"}, notAFile, "standard input: not a DOS executable"},
    };
    for (const auto& [args, input, message] : cases) {
        Piped piped = throughPipes(args, input);
        EXPECT_EQ(piped.status, 125) << message;
        EXPECT_EQ(piped.out, "") << message;
        EXPECT_NE(piped.err.find("selfshow: " + message), std::string::npos) << piped.err;
    }
}

// Refused before the work: the picture named does not exist, and the
// message is about the output all the same; nothing is written.
TEST_F(CommandTest, OutputsOfAnotherFormatOrOntoTheProgramsTextAreRefusedFirst) {
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"run", "--screenshot", at("s.bmp"), at("none.exe")}, at("s.bmp") + ": --screenshot writes PNG, not BMP"},
        {{"run", "--record", at("r.mp4"), at("none.exe")}, at("r.mp4") + ": --record writes GIF, not MP4"},
        {{"run", "--record", at("r.PNG"), at("none.exe")}, at("r.PNG") + ": --record writes GIF, not PNG"},
        {{"preview", at("none.exe"), "-o", at("p.jpg")}, at("p.jpg") + ": -o writes PNG, not JPG"},
        {{"extract", at("none.exe"), "-o", at("x.bmp")}, at("x.bmp") + ": -o writes PNG or PCX, not BMP; name it .png or .pcx"},
        {{"extract", "--format", "pcx", at("none.exe"), "-o", at("x.png")}, at("x.png") + ": --format pcx writes PCX"},
        {{"run", "--screenshot", "-", at("none.exe")}, "--screenshot -: standard output carries the DOS program's text"},
        {{"run", "--report", "-", at("none.exe")}, "--report -: standard output carries the DOS program's text"},
        {{"run", "--record", "-", at("none.exe")}, "--record -: standard output carries the DOS program's text"},
        {{"make", "-", at("none.png"), "-o", at("")}, "-: standard input has no name to give its picture in a folder"},
    };
    for (const auto& [args, message] : cases) {
        selfshow_test::Outcome o = selfshow(args);
        EXPECT_EQ(o.status, 125) << message;
        EXPECT_NE(o.err.find("selfshow: " + message), std::string::npos) << o.err;
        EXPECT_TRUE(folderContents().empty()) << message;
    }
}

// An extension in any case, or none, gets the format: the file's first bytes show which.
TEST_F(CommandTest, OutputFormatsFollowTheName) {
    imaging::writePalettePng(at("pic.png"), selfshow_test::palettePng(40, 30, 4, 16));
    ASSERT_EQ(selfshow({"make", at("pic.png"), "-o", at("pic.exe")}).status, 0);
    const std::string png = "\x89PNG", pcx = "\x0A\x05", gif = "GIF89a";
    const std::pair<std::vector<std::string>, std::pair<std::string, std::string>> cases[] = {
        {{"extract", at("pic.exe"), "-o", at("X.PCX")}, {"X.PCX", pcx}},
        {{"extract", at("pic.exe"), "-o", at("plain")}, {"plain", png}},
        {{"extract", "--format", "pcx", at("pic.exe"), "-o", at("plain.pcx")}, {"plain.pcx", pcx}},
        {{"extract", "--format", "PCX", at("pic.exe"), "-o", at("noext")}, {"noext", pcx}},
        {{"run", "--screenshot", at("S.Png"), at("pic.exe")}, {"S.Png", png}},
        {{"run", "--record", at("rec"), at("pic.exe")}, {"rec", gif}},
        {{"run", "--record", at("R.GIF"), at("pic.exe")}, {"R.GIF", gif}},
        {{"preview", "--time-limit", "1", at("pic.exe"), "-o", at("sheet")}, {"sheet", png}},
    };
    for (const auto& [args, expected] : cases) {
        selfshow_test::Outcome o = selfshow(args);
        EXPECT_NE(o.status, 125) << o.err;
        EXPECT_TRUE(fileText(path(expected.first)).starts_with(expected.second)) << expected.first;
    }
}

// DOS starts a picture by a DOS file name ending in .EXE; make writes it
// under any name, and says which would do.
TEST_F(CommandTest, MakeWarnsOfANameDosWouldNotStart) {
    imaging::writePalettePng(at("in.png"), selfshow_test::palettePng(40, 30, 4, 16));
    const std::pair<std::string, std::string> cases[] = {
        {"pic.exe", ""},
        {"PIC.Exe", ""},
        {"pic.png", "DOS starts a picture only by a name ending in .EXE; PIC.EXE would do"},
        {"pic", "DOS starts a picture only by a name ending in .EXE; PIC.EXE would do"},
        {"a-long-name.com", "not a DOS file name: 11 characters before the dot, where DOS takes 8, and DOS starts "
                            "a picture only by a name ending in .EXE; A-LONG-N.EXE would do"},
    };
    for (const auto& [name, warning] : cases) {
        selfshow_test::Outcome o = selfshow({"make", at("in.png"), "-o", at(name)});
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_TRUE(std::filesystem::exists(path(name))) << name;
        if (warning.empty())
            EXPECT_EQ(o.err, "") << name;
        else
            EXPECT_EQ(o.err, "selfshow: " + at(name) + ": warning: " + warning + "\n");
    }
}

}  // namespace
