#pragma once
// Writing the commands' lines on standard output, each whole with its line feed.

#include <cstdio>
#include <string_view>

namespace tavvan {

inline void writeLine(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
}

}  // namespace tavvan
