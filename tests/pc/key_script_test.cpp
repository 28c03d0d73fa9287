/*
 * Checks that a comma-separated key script becomes BIOS key words with optional times, and that
 * such words turn back into the names a script uses. Good scripts are compared key by key with the
 * parser's result; bad ones must throw std::invalid_argument with a message that opens with the
 * faulty item. The last test joins both directions: it parses a name and expects pc::keyName to
 * return the same text.
 */
#include <gtest/gtest.h>

#include "pc/run.h"

namespace {

struct GoodScript {
    const char* script;
    std::vector<pc::ScriptedKey> keys;
};

// GoogleTest finds this overload through the parameter's namespace and prints the script text for
// a failing case instead of the struct's raw bytes.
void PrintTo(const GoodScript& c, std::ostream* os) { *os << '"' << c.script << '"'; }

class GoodKeyScripts : public testing::TestWithParam<GoodScript> {};

TEST_P(GoodKeyScripts, GiveBiosKeysAndTimes) {
    std::vector<pc::ScriptedKey> keys = pc::parseKeyScript(GetParam().script);
    const auto& expected = GetParam().keys;
    // A fatal check, because the loop below runs to keys.size() and would index past the end of
    // expected if the parser gave too many keys.
    ASSERT_EQ(keys.size(), expected.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(keys[i].biosKey, expected[i].biosKey) << "key " << i;
        // No time and time zero are different results: "x" must leave the time empty, while "a@0"
        // must give 0.0.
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

struct BadScript {
    const char* script;
    // Items count from 1 and empty ones count too, so "a,,b" fails at item 2 with nothing between
    // the quotes.
    const char* item;  // as the message names it
    const char* problem;
};

void PrintTo(const BadScript& c, std::ostream* os) { *os << '"' << c.script << '"'; }

class BadKeyScripts : public testing::TestWithParam<BadScript> {};

// Times are checked against the run's limit, here 180 s.
TEST_P(BadKeyScripts, AreRefusedNamingTheItemAndTheProblem) {
    try {
        pc::parseKeyScript(GetParam().script, pc::seconds(180));
        FAIL() << "accepted";
    } catch (const std::invalid_argument& e) {
        std::string message = e.what();
        // The item has to open the message and be followed by a colon and a blank; the problem
        // text may stand anywhere in it.
        EXPECT_TRUE(message.starts_with(std::string(GetParam().item) + ": ")) << message;
        EXPECT_NE(message.find(GetParam().problem), std::string::npos) << message;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, BadKeyScripts,
    testing::Values(BadScript{"Home", "item 1 'Home'", "unknown key \"Home\""},
                    BadScript{"a,PageUp@2", "item 2 'PageUp@2'", "unknown key \"PageUp\""},
                    BadScript{"F11", "item 1 'F11'", "unknown key"},
                    BadScript{"ab", "item 1 'ab'", "unknown key"}, BadScript{"a,", "item 2 ''", "no key"},
                    BadScript{",a", "item 1 ''", "no key"}, BadScript{"a,,b", "item 2 ''", "no key"},
                    BadScript{"a@", "item 1 'a@'", "not a time"}, BadScript{"a@x", "item 1 'a@x'", "not a time"},
                    BadScript{"a@-1", "item 1 'a@-1'", "not a time"}, BadScript{"a@1s", "item 1 'a@1s'", "not a time"},
                    BadScript{"a@inf", "item 1 'a@inf'", "not a time"}, BadScript{"a@nan", "item 1 'a@nan'", "not a time"},
                    BadScript{"a@1,b@1e10", "item 2 'b@1e10'", "the time lies past the run's limit of 180 s"},
                    BadScript{"a@180.001", "item 1 'a@180.001'", "past the run's limit of 180 s"},
                    BadScript{"a@1e300", "item 1 'a@1e300'", "past the run's limit"},
                    BadScript{"\x01", "item 1 '\x01'", "unknown key"}, BadScript{"\xe9", "item 1 '\xe9'", "unknown key"}));

TEST(KeyScript, TakesTimesUpToTheRunsLimit) {
    std::vector<pc::ScriptedKey> keys = pc::parseKeyScript("a@180", pc::seconds(180));
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].atSeconds, 180.0);
    // The limit itself is still allowed, and it comes from the argument: the same script that
    // passes with 180 s is refused with 60 s.
    EXPECT_THROW(pc::parseKeyScript("a@180", pc::seconds(60)), std::invalid_argument);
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
    // A typed x is 2D78h. With scan code 1Eh the pair matches no script name, so the word comes
    // back as four hex digits and an h.
    EXPECT_EQ(pc::keyName(0x1E78), "1E78h") << "x with the scan code of a";
    EXPECT_EQ(pc::keyName(0x8500), "8500h");
}
