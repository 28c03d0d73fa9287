// selfshow's own errors: exit status 125, a message naming the file or the
// option, and no output file left behind.
#include <gtest/gtest.h>

#include "base/little_endian.h"
#include "selfshow_process.h"
#include "test_inputs.h"

using selfshow_test::CommandTest;
using selfshow_test::fileText;

namespace {

// One row of the table: the test expands the args, runs selfshow with them, and wants stderr to
// open with "selfshow: " and the subject, then to hold the problem further on. The args may be
// empty, as in the row that gives no command.
struct ErrorCase {
    const char* name;
    std::vector<std::string> args;  // "@x" is the path of x in the test's folder, "%x" DOS program x
    const char* subject;            // named on stderr ("@x", "%x" as above)
    // Must not be empty: a search for an empty string succeeds anywhere, so such a row would check
    // nothing.
    const char* problem;            // found on stderr after the subject
};

// Builds the same set of good and spoiled inputs anew for each row, so a row picks its input by
// name and needs no setup of its own.
class OwnErrors : public CommandTest, public testing::WithParamInterface<ErrorCase> {
protected:
    // All inputs are written here, before the test body lists the folder, so they belong to the
    // listing that the run must leave unchanged.
    void SetUp() override {
        CommandTest::SetUp();
        selfshow_test::writeText(at("text.exe"), "not a program at all");
        // Carries the signature but ends inside the header, so it passes the check for "MZ" and is
        // refused as a truncated header, where text.exe already fails on the signature.
        selfshow_test::writeText(at("short.exe"), "MZ\x10\x00\x20\x00");
        // A sound image, for rows whose fault lies in an option or an output path. It is no DOS
        // program, so a run that overlooked the bad option would complain of pic.png instead, and
        // the row would fail on its subject.
        imaging::writePalettePng(at("pic.png"), selfshow_test::palettePng(40, 10, 4, 16));
        imaging::writeRgbPng(at("rgb.png"), 20, 15, [] {  // too many colours for a palette
            std::vector<uint32_t> pixels(300);
            // 20 x 15 gives 300 pixels, more than the 256 entries of an 8-bit palette. The
            // multiplier is odd, so the values stay distinct even in their low 24 bits, although
            // from i = 255 on the product runs past 0xFFFFFF.
            for (uint32_t i = 0; i < pixels.size(); ++i) pixels[i] = i * 0x010203;
            return pixels;
        }());
        selfshow_test::writeBytes(at("bits5.exe"), undecodablePicture());
        selfshow_test::writeBytes(at("truncated.exe"), truncatedPicture());
        selfshow_test::writeBytes(at("huge.exe"), hugePicture());
        // One byte more than make reads of an image file, nearly all of it a
        // sparse tail.
        std::filesystem::copy_file(path("pic.png"), path("long.png"));
        // 268435457 bytes. The file still begins with the whole PNG, so its length is what is left
        // to refuse. The work is done on a copy because other rows need pic.png as it is.
        std::filesystem::resize_file(path("long.png"), std::uintmax_t{256} * 1024 * 1024 + 1);
    }

    // "@x" names x in the test's folder, "%x" our DOS program x.exe.
    std::string expand(const std::string& word) const {
        // "%endless_loop" becomes DOS_PROGRAMS_DIR/endless_loop.exe. The subject goes through the
        // same expansion as the arguments, so both spell the path alike.
        if (word.starts_with("%")) return std::string(DOS_PROGRAMS_DIR) + "/" + word.substr(1) + ".exe";
        // A bare "@" gives at(""), the test's folder itself, which the InfoFolder row relies on.
        // Options and absolute paths such as /dev/zero pass through unchanged.
        return word.starts_with("@") ? at(word.substr(1)) : word;
    }

private:
    // Starts from a well-formed picture file and spoils one field, so that the refusal can be put
    // down to that field. The two builders below work the same way.
    static std::vector<uint8_t> undecodablePicture() {
        std::vector<uint8_t> file = selfshow_test::foreignPictureFile(1024, 8);
        // Field offsets count from byte 64 of the file, so this is byte 81. The value 5 comes back
        // in the expected message, "bits per pixel 5".
        file[64 + 0x11] = 5;  // bits per pixel
        return file;
    }
    // 32767 x 32767: a gigapixel no loadable picture could code.
    static std::vector<uint8_t> hugePicture() {
        std::vector<uint8_t> file = selfshow_test::foreignPictureFile(1024, 8);
        // The three words lie at bytes 75, 77 and 79 and do not overlap; the last ends just before
        // the bits per pixel at 81, which stay valid. The data does not grow with the claim of
        // 32767 x 32767 = 1073676289 pixels.
        for (size_t field : {0x0B, 0x0D, 0x0F}) base::writeWord(file, 64 + field, 0x7FFF);  // width, height, bytes per line
        return file;
    }
    static std::vector<uint8_t> truncatedPicture() {
        std::vector<uint8_t> file = selfshow_test::foreignPictureFile(1024, 8);
        // One byte is the smallest cut there is. The headers are left alone, so they still
        // describe the longer file.
        file.resize(file.size() - 1);
        return file;
    }
};

// Runs one row and checks the status, the message and the folder. Rows that also pass --report,
// --screenshot, --record or -o give the command an output it could leave behind, which the last
// check would show.
TEST_P(OwnErrors, ExitWith125NamingTheSubjectAndLeaveNoOutput) {
    const ErrorCase& c = GetParam();
    std::vector<std::string> args;
    for (const std::string& a : c.args) args.push_back(expand(a));
    // Taken after the inputs exist and before the run, so a file that appears or disappears shows
    // as a difference.
    std::vector<std::string> before = folderContents();

    selfshow_test::Outcome o = selfshow(args);
    EXPECT_EQ(o.status, 125) << o.err;
    // Guards the search below, which an empty problem would always pass; ASSERT ends the row here
    // instead.
    ASSERT_NE(std::string(c.problem), "") << "a row names its problem";
    // No colon is added after the subject, because what follows it differs: NoCommand has the text
    // "no command given" for its subject and ": make, run" for its problem.
    std::string start = "selfshow: " + expand(c.subject);
    EXPECT_TRUE(o.err.starts_with(start)) << o.err;
    // The search begins behind the subject, so words in a path or option name cannot stand in for
    // the problem. For "--machine" the start is 10 + 9 = 19 characters long, and the search begins
    // at position 19.
    EXPECT_NE(o.err.find(c.problem, start.size()), std::string::npos) << o.err;
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(folderContents(), before) << "no output file, no temporary file";
}

// The first field becomes part of the test's name, so it must be unique and made of letters,
// digits or underscores. In RunTailTooLong, 60 and 65 letters with a space before each come to the
// 127 characters named. Key items are counted from 1, so "y@soon" in "x@1,y@soon" is item 2.
INSTANTIATE_TEST_SUITE_P(Commands, OwnErrors, testing::Values(
    ErrorCase{"RunMissingFile", {"run", "@none.exe"}, "@none.exe", "No such file"},
    ErrorCase{"RunNotMz", {"run", "@text.exe"}, "@text.exe", "MZ"},
    ErrorCase{"RunTruncated", {"run", "--report", "@r.json", "--screenshot", "@s.png", "@truncated.exe"},
              "@truncated.exe", "file is truncated"},
    ErrorCase{"RunUnknownMachine", {"run", "--machine", "amiga", "--report", "@r.json", "@pic.png"},
              "--machine", "unknown machine 'amiga'"},
    ErrorCase{"RunBadKeyScript", {"run", "--keys", "Enter,NoSuchKey", "@pic.png"}, "--keys",
              "item 2 'NoSuchKey': unknown key \"NoSuchKey\""},
    ErrorCase{"RunBadKeyTime", {"run", "--keys", "x@1,y@soon", "--report", "@r.json", "@pic.png"}, "--keys",
              "item 2 'y@soon': \"soon\" is not a time"},
    // Beyond what a conversion to 64-bit nanoseconds holds: refused, not
    // typed at once.
    ErrorCase{"RunKeyPastTheTimeLimit", {"run", "--keys", "x@1,y@1e10", "--record", "@r.gif", "@pic.png"}, "--keys",
              "item 2 'y@1e10': the time lies past the run's limit of"},
    ErrorCase{"RunTailTooLong", {"run", "@pic.png", std::string(60, 'a'), std::string(65, 'b')},
              "DOS command tail", "127 characters"},
    ErrorCase{"RunUnknownOption", {"run", "--fast", "@pic.png"}, "--fast", "unknown option"},
    ErrorCase{"RunNoPicture", {"run"}, "PICTURE.EXE", "is required"},
    ErrorCase{"RunWindowAndRecording", {"run", "--window", "--record", "@r.gif", "@pic.png"},
              "--record", "excludes --window"},
    ErrorCase{"RunTimeLimitZero", {"run", "--time-limit", "0", "@pic.png"}, "--time-limit",
              "a positive number of seconds, not 0"},
    ErrorCase{"RunTimeLimitNegative", {"run", "--time-limit", "-2.5", "--report", "@r.json", "@pic.png"},
              "--time-limit", "a positive number of seconds, not -2.5"},
    ErrorCase{"RunTimeLimitInfinite", {"run", "--time-limit", "inf", "@pic.png"}, "--time-limit", "not inf"},
    ErrorCase{"RunTimeLimitNotANumber", {"run", "--time-limit", "nan", "@pic.png"}, "--time-limit", "not nan"},
    ErrorCase{"RunTimeLimitBeyondTheClock", {"run", "--time-limit", "1e12", "@pic.png"}, "--time-limit",
              "at most 1000000000 seconds"},
    ErrorCase{"PreviewTimeLimitZero", {"preview", "--time-limit", "0", "@pic.png", "-o", "@sheet.png"},
              "--time-limit", "a positive number of seconds"},
    ErrorCase{"RunPastItsTimeLimit", {"run", "--time-limit", "2.5", "--report", "@r.json", "%endless_loop"},
              "%endless_loop", "still running after 2.5 seconds of virtual time, at 0810:0000 (EB FE"},
    ErrorCase{"RunIntoTheInterruptTable", {"run", "--report", "@r.json", "%interrupt_table_jump"},
              "%interrupt_table_jump", "code fetched from the interrupt table at 0000:0080 ("},
    ErrorCase{"PreviewPastItsTimeLimit", {"preview", "--time-limit", "1", "%endless_loop", "-o", "@sheet.png"},
              "%endless_loop", "mda: the program was still running after 1 second of virtual time"},
    ErrorCase{"InfoNotMz", {"info", "@text.exe"}, "@text.exe", "\"MZ\""},
    ErrorCase{"InfoShortHeader", {"info", "--json", "@short.exe"}, "@short.exe", "truncated MZ header"},
    ErrorCase{"InfoTruncated", {"info", "@truncated.exe"}, "@truncated.exe", "file is truncated"},
    ErrorCase{"InfoFolder", {"info", "@"}, "@", "is a folder"},
    // A device that never ends is read no further than an MZ header would be.
    ErrorCase{"InfoEndlessDevice", {"info", "/dev/zero"}, "/dev/zero", "not a DOS executable"},
    ErrorCase{"RunEndlessDevice", {"run", "/dev/zero"}, "/dev/zero", "not a DOS executable"},
    ErrorCase{"ExtractUndecodable", {"extract", "@bits5.exe", "-o", "@out.png"}, "@bits5.exe", "bits per pixel 5"},
    ErrorCase{"ExtractHuge", {"extract", "@huge.exe", "-o", "@out.png"}, "@huge.exe",
              "claims 32767 x 32767 pixels, more than a picture DOS can load could hold"},
    ErrorCase{"ExtractNotMz", {"extract", "@pic.png", "-o", "@out.png"}, "@pic.png", "MZ"},
    ErrorCase{"ExtractOverItsInput", {"extract", "@bits5.exe", "-o", "@bits5.exe"}, "@bits5.exe", "overwrite the input"},
    ErrorCase{"MakeNotAnImage", {"make", "@text.exe", "-o", "@out.exe"}, "@text.exe", "not an image"},
    ErrorCase{"MakeLongerThanItReads", {"make", "@long.png", "-o", "@out.exe"}, "@long.png", "larger than 256 MB"},
    ErrorCase{"MakeEndlessDevice", {"make", "/dev/zero", "-o", "@out.exe"}, "/dev/zero", "not an image"},
    ErrorCase{"MakeTooManyBitsForTheScreen", {"make", "@pic.png", "-o", "@out.exe", "--target", "cga", "--bits", "2"}, "--bits", "at most 1"},
    ErrorCase{"MakeColoursBeyondTheEga", {"make", "@pic.png", "-o", "@out.exe", "--target", "ega", "--colours", "17"}, "--colours", "at most 16"},
    ErrorCase{"MakeBadSize", {"make", "@pic.png", "-o", "@out.exe", "--size", "12by5"}, "--size", "not WxH, WxH>"},
    ErrorCase{"MakeBadBackground", {"make", "@pic.png", "-o", "@out.exe", "--background", "navyblue"}, "--background", "not a colour"},
    ErrorCase{"MakeEmptyOutput", {"make", "@pic.png", "-o", ""}, "-o", "empty path"},
    ErrorCase{"MakeSeveralIntoOneFile", {"make", "@pic.png", "@rgb.png", "-o", "@out.exe"}, "@out.exe", "several images need -o FOLDER"},
    ErrorCase{"MakeUnknownDepth", {"make", "@pic.png", "-o", "@out.exe", "--bits", "5"}, "--bits", "'5' is not one of"},
    ErrorCase{"MakeOverItsInput", {"make", "@pic.png", "-o", "@pic.png"}, "@pic.png", "overwrite the input"},
    ErrorCase{"MakeIntoMissingFolder", {"make", "@pic.png", "-o", "@no/such/out.exe"}, "@no/such/out.exe", "does not exist"},
    ErrorCase{"MakeWithoutOutput", {"make", "@pic.png"}, "-o", "is required"},
    ErrorCase{"NoCommand", {}, "no command given", ": make, run"}
), [](const auto& tested) { return std::string(tested.param.name); });

// Two outputs of a run on one file, by whatever spelling or link: refused
// before the run (the picture here is no program, which the run would find
// first), naming both options and paths.
struct OutputClash {
    const char* name;
    const char* firstOption;
    // Joined to the folder as written, without tidying, so that "dir/.././s.png" reaches the
    // command in that spelling.
    const char* firstPath;  // in the test's folder
    const char* secondOption;
    // The message opens with this path, the later of the two on the command line.
    const char* secondPath;
};

class ClashingOutputs : public CommandTest, public testing::WithParamInterface<OutputClash> {};

// Sets up files, links and folders that give one file several names, then runs with two output
// options that meet in it. Nothing may be created or changed.
TEST_P(ClashingOutputs, AreRefusedBeforeTheRun) {
    const OutputClash& c = GetParam();
    selfshow_test::writeText(at("text.exe"), "not a program at all");
    selfshow_test::writeText(at("out.png"), "there already");
    // A relative target is resolved from the link's own folder, so this points to the out.png
    // beside it.
    std::filesystem::create_symlink("out.png", path("link.png"));
    // A hard link needs an existing file, so out.png is written first. Both paths are given in
    // full, as a hard link's target is resolved from the working directory.
    std::filesystem::create_hard_link(path("out.png"), path("hard.png"));
    // new.gif does not exist, so there is no file whose identity could be compared: the clash has
    // to be found by following the link's name.
    std::filesystem::create_symlink("new.gif", path("dangling.gif"));
    std::filesystem::create_directory(path("dir"));
    // Makes dir/s.png and dirlink/s.png one path while s.png itself is not there yet, so the
    // folders have to be resolved.
    std::filesystem::create_directory_symlink("dir", path("dirlink"));
    std::vector<std::string> before = folderContents();

    selfshow_test::Outcome o = selfshow({"run", c.firstOption, at(c.firstPath), c.secondOption, at(c.secondPath),
                                         at("text.exe")});
    EXPECT_EQ(o.status, 125) << o.err;
    EXPECT_TRUE(o.err.starts_with("selfshow: " + at(c.secondPath) + ": ")) << o.err;
    // Both paths are expected as they were typed, not resolved, for example "--report
    // F/dangling.gif and --record F/new.gif name one file", where F is the test's folder.
    std::string both = std::string(c.firstOption) + " " + at(c.firstPath) + " and " + c.secondOption + " " +
                       at(c.secondPath) + " name one file";
    EXPECT_NE(o.err.find(both), std::string::npos) << o.err;
    EXPECT_EQ(folderContents(), before);
    // Checked by content, since a write through link.png or hard.png would land in this same file.
    EXPECT_EQ(fileText(path("out.png")), "there already");
}

// The rows pair the three output options in different ways and put the link first in some and
// second in others, so neither the option nor the order decides the outcome.
INSTANTIATE_TEST_SUITE_P(
    Spellings, ClashingOutputs,
    testing::Values(OutputClash{"OnePath", "--screenshot", "s.png", "--report", "s.png"},
                    OutputClash{"AnotherSpelling", "--screenshot", "s.png", "--record", "dir/.././s.png"},
                    OutputClash{"ASymbolicLink", "--screenshot", "out.png", "--report", "link.png"},
                    OutputClash{"AHardLink", "--report", "hard.png", "--record", "out.png"},
                    OutputClash{"ALinkToAFileNotThereYet", "--report", "dangling.gif", "--record", "new.gif"},
                    OutputClash{"ThroughAFolderLink", "--screenshot", "dir/s.png", "--report", "dirlink/s.png"}),
    [](const auto& tested) { return std::string(tested.param.name); });

// Every output on a full disk (/dev/full) says so in errno's words, the
// PNG and GIF ones too. The photo's picture makes outputs larger than the
// stream's buffer, so that the encoders' own writes fail.
class FullDisk : public CommandTest, public testing::WithParamInterface<std::vector<std::string>> {};

// Makes a real picture first, then has one command write its output to the full device.
TEST_P(FullDisk, IsToldInTheSystemsWords) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    // ASSERT, because without photo.exe the command below would fail over its input and say
    // nothing of the disk.
    ASSERT_EQ(selfshow({"make", SELFSHOW_SAMPLE_PHOTO, "-o", at("photo.exe")}).status, 0);
    std::vector<std::string> args = GetParam();
    // The picture goes last, which suits each row: they all end with an output option and its
    // path.
    args.push_back(at("photo.exe"));
    selfshow_test::Outcome o = selfshow(args);
    EXPECT_EQ(o.status, 125);
    // Compared whole, including the line end, so a second message from an encoder or a different
    // wording fails the test.
    EXPECT_EQ(o.err, "selfshow: /dev/full: cannot write: No space left on device\n");
}

// No name function is given, so the tests are numbered from 0 in the order of the rows.
INSTANTIATE_TEST_SUITE_P(Outputs, FullDisk, testing::Values(
    std::vector<std::string>{"run", "--screenshot", "/dev/full"},
    std::vector<std::string>{"run", "--record", "/dev/full"},
    std::vector<std::string>{"run", "--report", "/dev/full"},
    std::vector<std::string>{"extract", "-o", "/dev/full"},
    std::vector<std::string>{"preview", "-o", "/dev/full"}));

// Covers one failing make and one failing extract, each aimed at a file that is already there.
TEST_F(CommandTest, AFailingCommandLeavesAnExistingOutputAsItWas) {
    selfshow_test::writeText(at("out.exe"), "precious");
    selfshow_test::writeText(at("out.png"), "precious");
    imaging::writePalettePng(at("pic.png"), selfshow_test::palettePng(40, 10, 4, 16));
    selfshow_test::writeBytes(at("bits5.exe"), [] {
        auto file = selfshow_test::foreignPictureFile(1024, 8);
        // The same spoiled field as in undecodablePicture, so extract fails on the picture and not
        // on its output path.
        file[64 + 0x11] = 5;
        return file;
    }());

    // The status is checked as well as the contents: had the command succeeded, it would have
    // replaced the file by right, and the comparison below would mislead.
    EXPECT_EQ(selfshow({"make", at("pic.png"), "-o", at("out.exe"), "--size", "1000x1000!", "--raw"}).status, 125);
    EXPECT_EQ(selfshow({"extract", at("bits5.exe"), "-o", at("out.png")}).status, 125);
    // Comparing the whole text also catches an output that was opened and emptied before the
    // command failed.
    EXPECT_EQ(fileText(path("out.exe")), "precious");
    EXPECT_EQ(fileText(path("out.png")), "precious");
}

}  // namespace
