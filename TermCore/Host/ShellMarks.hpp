#pragma once
// What a shell tells its terminal in OSC sequences within one chunk of output: command
// marks (OSC 133 C with the command line, OSC 133 D with the exit status), the prompt
// mark (OSC 133;A) and window titles (OSC 0 and 2). Only sequences that lie whole in
// the chunk count; nothing carries over to the next chunk.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Term::ShellMarks {

struct Mark {
    bool start = false;                     // true: command start (C); false: command end (D)
    std::optional<std::string> command;     // start marks: the decoded "cmdline_url=" piece
    std::optional<std::int32_t> exitCode;   // end marks: the third piece as a 32-bit integer
};

struct Scan {
    std::vector<Mark> marks;
    bool promptStart = false;                 // a payload of exactly "133;A"
    std::optional<std::string> title;         // the last OSC 0/2 title, made valid UTF-8
    std::optional<std::size_t> afterEndMark;  // where the first "133;D..." sequence ends
};

Scan scan(std::string_view chunk);

}  // namespace Term::ShellMarks
