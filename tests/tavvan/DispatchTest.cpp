// The command word, help and the usage text, run through the built program.

#include "tavvan/RunTavvan.hpp"
#include "tavvan/StatusFixture.hpp"

#include <fstream>
#include <sstream>

using tavvantest::runTavvan;

namespace dispatchTest {
namespace {

std::string usage() {
    std::ifstream in(std::string(TAVRIN_FIXTURES) + "/tavvan/usage.txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();  // the file ends with the one newline printing adds
}

}  // namespace

TEST(Dispatch, HelpPrintsTheUsageTextAndUnknownWordsEndWithTwo) {
    const std::string expected = usage();
    ASSERT_EQ(std::count(expected.begin(), expected.end(), '\n'), 93);
    struct Case {
        std::vector<std::string> arguments;
        int status;
    };
    const Case cases[] = {
        {{"help"}, 0},           {{"-h"}, 0},         {{"--help"}, 0},          {{"-h", "status"}, 0},
        {{"status", "--help"}, 0}, {{"run", "--help", "--", "make"}, 0}, {{"term", "send", "--help", "x"}, 0},
        {{""}, 2},               {{"stats"}, 2},      {{"--json", "status"}, 2}, {{"Status"}, 2},
    };
    for (const Case& c : cases) {
        auto ran = runTavvan(c.arguments);
        EXPECT_EQ(ran.status, c.status) << c.arguments[0];
        EXPECT_EQ(ran.out, expected) << c.arguments[0];
        EXPECT_EQ(ran.err, "");
    }
}

TEST(Dispatch, HelpWordsAfterTheDashesBelongToTheCommand) {
    // This is not a help request.
    tavvantest::freshStatus(4);
    auto ran = runTavvan({"run", "--", "grep", "--help", "x"});
    EXPECT_EQ(ran.status, 0);
    EXPECT_EQ(ran.out.rfind("Usage: grep", 0), 0U) << ran.out;
}

}  // namespace dispatchTest
