#include <gtest/gtest.h>

#include "pc/run.h"

namespace {

struct GoodScript {
    const char* script;
    std::vector<pc::ScriptedKey> keys;
};

void PrintTo(const GoodScript& c, std::ostream* os) { *os << '"' << c.script << '"'; }

class GoodKeyScripts : public testing::TestWithParam<GoodScript> {};

TEST_P(GoodKeyScripts, GiveBiosKeysAndTimes) {
    std::vector<pc::ScriptedKey> keys = pc::parseKeyScript(GetParam().script);
    const auto& expected = GetParam().keys;
    ASSERT_EQ(keys.size(), expected.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(keys[i].biosKey, expected[i].biosKey) << "key " << i;
        EXPECT_EQ(keys[i].atSeconds, expected[i].atSeconds) << "key " << i;
    }
}

// Scan code in the high byte (US layout), character in the low byte; the
// function and cursor keys have character 0.
INSTANTIATE_TEST_SUITE_P(
    Scripts, GoodKeyScripts,
    testing::Values(GoodScript{"", {}}, GoodScript{"x", {{0x2D78, std::nullopt}}},
                    GoodScript{"X@1.5", {{0x2D58, 1.5}}},
                    GoodScript{"Enter,Esc,Space,Tab,Backspace,Comma",
                               {{0x1C0D, {}}, {0x011B, {}}, {0x3920, {}}, {0x0F09, {}}, {0x0E08, {}}, {0x332C, {}}}},
                    GoodScript{"F1,F10@2,Up,Down,Left,Right",
                               {{0x3B00, {}}, {0x4400, 2.0}, {0x4800, {}}, {0x5000, {}}, {0x4B00, {}}, {0x4D00, {}}}},
                    GoodScript{"1,0,@,@@3,~", {{0x0231, {}}, {0x0B30, {}}, {0x0340, {}}, {0x0340, 3.0}, {0x297E, {}}}},
                    GoodScript{" ,a@0", {{0x3920, {}}, {0x1E61, 0.0}}}));

class BadKeyScripts : public testing::TestWithParam<const char*> {};

TEST_P(BadKeyScripts, AreRefusedNamingTheProblem) {
    try {
        pc::parseKeyScript(GetParam());
        FAIL() << "accepted";
    } catch (const std::invalid_argument& e) {
        std::string message = e.what();
        EXPECT_NE(message.find("key script"), std::string::npos) << message;
        EXPECT_NE(message.find("item"), std::string::npos) << message;
    }
}

INSTANTIATE_TEST_SUITE_P(Scripts, BadKeyScripts,
                         testing::Values("Home", "enter", "F11", "ab", "a,", ",a", "a,,b", "a@", "a@x", "a@-1",
                                         "a@1s", "a@inf", "\x01", "\xe9"));

TEST(KeyScript, ErrorNamesTheUnknownKey) {
    try {
        pc::parseKeyScript("a,PageUp@2");
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("item 2: unknown key \"PageUp\""), std::string::npos) << e.what();
    }
}

}  // namespace

// The report names the keys left in the buffer as a script would type them,
// so its list can be given back to --keys.
TEST(KeyName, NamesEveryKeyAsTheScriptTypesIt) {
    for (const char* name : {"x", "X", "@", "~", "0", "Enter", "Esc", "Space", "Tab", "Backspace", "Comma", "F1",
                             "F10", "Up", "Right"}) {
        std::vector<pc::ScriptedKey> keys = pc::parseKeyScript(name);
        ASSERT_EQ(keys.size(), 1u);
        EXPECT_EQ(pc::keyName(keys[0].biosKey), name);
    }
    EXPECT_EQ(pc::keyName(0x1E78), "1E78h") << "x with the scan code of a";
    EXPECT_EQ(pc::keyName(0x8500), "8500h");
}
