/*
 * Searches the command for each listed word in turn and stops at the first that has a word
 * boundary at both ends; the shell syntax is not parsed, so a word inside quotes counts too.
 */
#include "tavvan/HookHeavyCommand.hpp"

#include "VantorCore/Text/WordBoundary.hpp"

namespace Hook {

namespace {

// The heavy words, case-sensitive; a word with a choice of second words is listed once
// per choice.
constexpr std::string_view heavyWords[] = {
    "xcodebuild", "swift build", "swift test", "xcrun simctl", "simctl boot", "pnpm",       "npm run",
    "npm test",   "npm install", "npm ci",     "yarn",         "bun run",     "bun test",   "bun install",
    "cargo",      "make",        "gradle",     "docker",       "ffmpeg",      "pytest",     "vitest",
    "jest",       "tsc",         "wrangler",   "playwright",   "ollama",      "archive",    "notarytool",
};

bool standsAlone(std::string_view command, std::string_view word) {
    // Moves on by one character after a glued hit, so a later one is still found: in "cmake &&
    // make" the hit at 1 is rejected and the one at 9 accepted.
    for (std::size_t at = command.find(word); at != std::string_view::npos; at = command.find(word, at + 1)) {
        if (Text::isWordBoundary(command, at) && Text::isWordBoundary(command, at + word.size())) return true;
    }
    return false;
}

}  // namespace

bool isHeavyCommand(std::string_view command) {
    for (std::string_view word : heavyWords) {
        if (standsAlone(command, word)) return true;
    }
    return false;
}

}  // namespace Hook
