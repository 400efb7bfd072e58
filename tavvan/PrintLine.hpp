#pragma once
// One line of a command's output on standard output, written whole with its newline.

#include <cstdio>
#include <string_view>

namespace tavvan {

inline void printLine(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
}

}  // namespace tavvan
