// DOS file names: why a name is not one, and the names make writes instead.
#include <gtest/gtest.h>

#include <set>

#include "dos_names.h"

namespace {

struct ProblemCase {
    const char* name;
    const char* problem;  // "" for a valid name
};

// Several problems are joined with commas, as the last case shows. The fourth name fills both
// limits exactly, with 8 characters before the dot and 3 after. The accented letter is reported as
// one character, though it is two bytes in UTF-8.
TEST(DosNameProblem, GivesTheRealReason) {
    for (const ProblemCase& c : {
             ProblemCase{"PHOTO.EXE", ""},
             ProblemCase{"pic_1.exe", ""},  // DOS takes lower case as upper
             ProblemCase{"A", ""},
             ProblemCase{"{}~!#$%&.'()", ""},
             ProblemCase{"MY PHOTO.EXE", "a space"},
             ProblemCase{"CAF\xc3\xa9.EXE", "'\xc3\xa9' is outside ASCII"},
             ProblemCase{"A.B.C.EXE", "a second dot"},
             ProblemCase{"LONG_PHOTO_NAME.EXE", "15 characters before the dot, where DOS takes 8"},
             ProblemCase{"LONGPHOTONAME", "13 characters, where DOS takes 8"},
             ProblemCase{"PIC.EXEC", "4 characters after the dot, where DOS takes 3"},
             ProblemCase{".EXE", "nothing before the dot"},
             ProblemCase{"A+B.EXE", "'+' is a character DOS does not take"},
             ProblemCase{"MY LONG PHOTO.EXE", "a space, 13 characters before the dot, where DOS takes 8"},
         })
        EXPECT_EQ(cli::dosNameProblem(c.name), c.problem) << c.name;
}

struct StemCase {
    const char* text;
    const char* stem;
};

// Accented letters lose their accents, unusable characters are dropped and the rest is cut to 8.
// When nothing remains, the stem is PICTURE.
TEST(DosStem, KeepsWhatDosTakesInUpperCase) {
    for (const StemCase& c : {StemCase{"photo", "PHOTO"}, StemCase{"long_photo_name", "LONG_PHO"},
                              StemCase{"MY PHOTO", "MYPHOTO"}, StemCase{"CAF\xc3\xa9", "CAFE"},
                              StemCase{"A.B.C", "ABC"}, StemCase{"\xc3\x85ngstr\xc3\xb6m", "ANGSTROM"},
                              StemCase{"na\xc3\xafve\xc3\x97", "NAIVE"},  // the sign U+00D7 is left out
                              StemCase{"\xe6\x97\xa5\xe6\x9c\xac", "PICTURE"}, StemCase{"a+b=c", "ABC"}})
        EXPECT_EQ(cli::dosStem(c.text), c.stem) << c.text;
}

// The last dot divides the name: "A.B.C.exe" gives ABC and EXE. A name without a dot gets no
// extension.
TEST(DosNameLike, MakesTheStemAndExtensionValid) {
    EXPECT_EQ(cli::dosNameLike("MY PHOTO.EXE"), "MYPHOTO.EXE");
    EXPECT_EQ(cli::dosNameLike("A.B.C.exe"), "ABC.EXE");
    EXPECT_EQ(cli::dosNameLike("long_photo_name.exec"), "LONG_PHO.EXE");
    EXPECT_EQ(cli::dosNameLike("picture"), "PICTURE");
    // Ties the two functions together: a name made valid must have no problem left.
    for (const char* name : {"MY PHOTO.EXE", "A.B.C.exe", "CAF\xc3\xa9.EXE", "x y z.a b c d"})
        EXPECT_EQ(cli::dosNameProblem(cli::dosNameLike(name)), "") << name;
}

// Numbers start at 2, and the stem gives up letters to make room for them.
TEST(FirstFreeStem, NumbersAClashWithinEightCharacters) {
    std::set<std::string> taken = {"PHOTO", "LONG_PHO", "LONG_P~2"};
    // Captures the set by reference, so names added later count as taken too.
    auto free = [&](const std::string& s) { return !taken.contains(s); };
    EXPECT_EQ(cli::firstFreeStem("NEW", free), "NEW");
    EXPECT_EQ(cli::firstFreeStem("PHOTO", free), "PHOTO~2");
    EXPECT_EQ(cli::firstFreeStem("LONG_PHO", free), "LONG_P~3");
    // With 2 to 9 taken, "~10" needs three characters, which leaves five for the stem: LONG_~10.
    for (int n = 2; n <= 9; ++n) taken.insert("LONG_P~" + std::to_string(n));
    EXPECT_EQ(cli::firstFreeStem("LONG_PHO", free), "LONG_~10");
}

}  // namespace
