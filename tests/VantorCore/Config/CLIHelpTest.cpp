/*
 * Checks when a command line asks for help, as opposed to carrying a help word meant for another
 * program.
 */
#include "VantorCore/Config/CLIHelp.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace cLIHelpTest {

namespace {

// Splits on whitespace without any quoting; an empty line gives no words.
std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string word; in >> word;) out.push_back(word);
    return out;
}

TEST(CLIHelp, HelpWordsOutsidePassedThroughText) {
    struct Case {
        const char* line;
        bool wanted;
    };
    // The search ends at the first "--". After "term send", a help word in the ID's place still
    // counts, but once an ID is given the rest is text to send.
    const Case cases[] = {
        {"", false},
        {"status --help", true},
        {"-h", true},
        {"-h status", true},
        {"run --label x -- make --help", false},
        {"run --help -- make", true},
        {"run -- grep --help x", false},
        {"term send ID --help", false},
        {"term send --help", true},
        {"term send --help TEXT", true},
        {"term external send ID -h", false},
        {"term external send -h", true},
        {"term external --help", true},
        {"-help", false},
        {"--HELP", false},
        {"help", false},
        {"status -- -- --help", false},
    };
    for (const Case& c : cases) EXPECT_EQ(CLIHelp::wanted(words(c.line)), c.wanted) << c.line;
}

}  // namespace

}  // namespace cLIHelpTest
