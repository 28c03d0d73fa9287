// Our own small DOS programs (tests/dos_programs) in dosbox: what they print
// and the code they return are what the simulated PC's tests expect of them.
// Only standard output reaches OUT.TXT; standard error goes to dosbox's
// screen. The programs that fault are not run here: they would hang or
// crash dosbox.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "dosbox_fixture.h"
#include "dosbox_run.h"
#include "expected_output.h"

namespace {

struct ProgramCase {
    std::string name;  // NAME.exe in DOS_PROGRAMS_DIR
    std::string output;
    int returnCode;
};

std::ostream& operator<<(std::ostream& out, const ProgramCase& c) { return out << c.name; }

class DosProgramTest : public dostest::DosboxTest, public testing::WithParamInterface<ProgramCase> {};

TEST_P(DosProgramTest, PrintsAndReturnsItsCode) {
    const ProgramCase& c = GetParam();
    auto program = dostest::readFileBytes(std::string(DOS_PROGRAMS_DIR) + "/" + c.name + ".exe");
    dostest::DosboxResult result = dostest::runInDosbox("vgaonly", program, "", std::nullopt, 'x', folder_);
    ASSERT_EQ(result.problem, "");
    ASSERT_TRUE(result.returnCode.has_value()) << "the batch wrote no return code";
    EXPECT_EQ(*result.returnCode, c.returnCode);
    EXPECT_EQ(result.output, c.output);
}

INSTANTIATE_TEST_SUITE_P(
    Programs, DosProgramTest,
    testing::Values(ProgramCase{"hello", dosprograms::helloOutput(false), dosprograms::HelloReturnCode},
                    ProgramCase{"int20_exit", std::string(dosprograms::Int20Output), 0}),
    [](const testing::TestParamInfo<ProgramCase>& tested) { return tested.param.name; });

}  // namespace
