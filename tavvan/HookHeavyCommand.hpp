#pragma once
// Whether a shell command is heavy work: a build, a test run, a package install, a
// container, a media conversion, a simulator. The words are looked for by hand, with the
// same word boundaries a regular expression's `\b` draws, so a command line of any length
// costs one pass per word and nothing is compiled.

#include <string_view>

namespace Hook {

// True when one of the heavy words stands in `command` as a word of its own: not glued
// to a letter, digit, mark or underscore on either side ("make -j8", "npm ci", "cargo
// build"; not "cmake --build", "cat makefile", "npm start").
bool isHeavyCommand(std::string_view command);

}  // namespace Hook
