// Which shell commands count as heavy work: the hand-made word search gives the same
// answers as the regular expression it stands for, also next to letters of other
// scripts, combining marks and broken UTF-8, and reads a 200 KB command line whole.

#include "VantorCore/Text/Pattern.hpp"
#include "tavvan/HookHeavyCommand.hpp"

#include <gtest/gtest.h>

namespace {

const char* const heavyPattern =
    "\\b(xcodebuild|swift (build|test)|xcrun simctl|simctl boot|pnpm|npm (run|test|install|ci)|yarn|bun "
    "(run|test|install)|cargo|make|gradle|docker|ffmpeg|pytest|vitest|jest|tsc|wrangler|playwright|ollama|archive|"
    "notarytool)\\b";

struct Case {
    std::string command;
    bool heavy;
};

const std::vector<Case> cases = {
    {"make -j8", true},
    {"npm ci", true},
    {"cargo build", true},
    {"cat makefile", false},
    {"cmake --build build", false},
    {"npm start", false},
    {"xcodebuild test -scheme App", true},
    {"swift build", true},
    {"swift  build", false},
    {"swift run", false},
    {"cd app && pnpm install", true},
    {"bun install", true},
    {"bun x", false},
    {"npm cix", false},
    {"npm ci;", true},
    {"./gradlew build", false},
    {"gradle build", true},
    {"docker-compose up", true},
    {"my_make", false},
    {"make_all", false},
    {"make2", false},
    {"(make)", true},
    {"MAKE", false},
    {"tar czf archive.tgz src", true},
    {"tsc -p .", true},
    {"git status", false},
    {"", false},
    {"émake", false},
    {"make\xCC\x81 x", false},     // a combining accent glued to the word
    {"make\xE2\x80\x8B", false},   // a format character after the word hides its end
    {"make\xE2\x80\x8B ", false},
    {"make\xE2\x80\x8D", false},   // a zero-width joiner is
    {"\xCC\x81make", true},        // a mark with nothing before it
    {"a\xCC\x81make", false},      // a mark after a letter belongs to the letter's word
    {"\xD9\xA3make", false},       // an Arabic-Indic digit
    {"\xE2\x80\x94make\xE2\x80\x94", true},  // dashes around the word
    {"\xFFmake\xFE", true},        // broken UTF-8 around the word
    {"\xC3make", true},            // a lead byte without its continuation
    {"日本make", false},           // ideographs are letters
    {"пакет make", true},
};

TEST(HookHeavyCommand, MatchesTheRegularExpressionCaseByCase) {
    const Text::Pattern pattern(heavyPattern);
    for (const Case& c : cases) {
        EXPECT_EQ(pattern.foundIn(c.command), c.heavy) << "the table itself is wrong for: " << c.command;
        EXPECT_EQ(Hook::isHeavyCommand(c.command), c.heavy) << c.command;
    }
}

TEST(HookHeavyCommand, ReadsA200KBCommandLineWhole) {
    std::string command;
    while (command.size() < 200 * 1024) command += "cmake --build ./makefile_dir -- npm_start \xCC\x81";
    EXPECT_FALSE(Hook::isHeavyCommand(command));
    EXPECT_TRUE(Hook::isHeavyCommand(command + " && make"));
    EXPECT_FALSE(Hook::isHeavyCommand(std::string(200 * 1024, '\xCC')));
    EXPECT_FALSE(Hook::isHeavyCommand(std::string(200 * 1024, 'm')));
}

}  // namespace
