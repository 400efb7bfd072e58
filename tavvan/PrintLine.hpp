#pragma once
// The lines a command writes. Lines for people carry text from outside (labels, names,
// paths, commands, error texts) with its control characters written out (Text::visible),
// so none of it can steer the reader's terminal or forge a line of its own; lines for
// programs (JSON, the hook's answers) are written exactly.

#include "VantorCore/Text/Visible.hpp"

#include <cstdio>
#include <string>
#include <string_view>

namespace tavvan {

namespace printing {

inline void writeLine(std::FILE* stream, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fputc('\n', stream);
}

}  // namespace printing

// One line for people on standard output, written whole with its newline.
inline void printLine(std::string_view text) { printing::writeLine(stdout, Text::visible(text)); }

// Text of several lines for people (a report, a terminal's screen): each line as
// printLine shows it, the line breaks kept, and one more at the end.
inline void printLines(std::string_view text) {
    for (std::size_t end; (end = text.find('\n')) != std::string_view::npos; text.remove_prefix(end + 1))
        printLine(text.substr(0, end));
    printLine(text);
}

// One line for programs on standard output, exactly as given, with its newline.
inline void printExact(std::string_view text) { printing::writeLine(stdout, text); }

// One line for people on standard error (the queue-turn commands' texts, failures).
inline void printError(std::string_view text) { printing::writeLine(stderr, Text::visible(text)); }

}  // namespace tavvan
