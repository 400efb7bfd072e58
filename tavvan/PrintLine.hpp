#pragma once
// One line of a command's output on standard output, written whole with its newline,
// and the texts the queue-turn commands write on standard error.

#include <cstdio>
#include <string_view>

namespace tavvan {

inline void printLine(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
}

// Text for standard error, written as it is (it carries its own newlines).
inline void printError(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stderr); }

}  // namespace tavvan
