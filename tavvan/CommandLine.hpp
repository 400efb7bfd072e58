#pragma once
// The arguments of one run of the tool and the ways commands read them. A flag counts
// wherever it stands; a valued option's value is the argument right after the flag's
// first occurrence, whatever it is.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tavvan {

class CommandLine {
public:
    // `arguments` as the process received them: element 0 is the program's path.
    explicit CommandLine(std::vector<std::string> arguments);

    const std::vector<std::string>& arguments() const { return arguments_; }
    // Argument `index` (0 is the program), or none past the end.
    std::optional<std::string> argument(std::size_t index) const;
    // Argument 1, or "status" when there is none.
    std::string commandWord() const;

    bool hasFlag(const std::string& flag) const;
    std::optional<std::string> argumentAfter(const std::string& flag) const;

private:
    std::vector<std::string> arguments_;
    std::set<std::string> words_;
};

// This program's own path with every link resolved (argument 0 when the kernel does not
// say).
std::string ownProgramPath(const CommandLine& line);

// The value after the first `flag` in `list`; none when absent or last.
std::optional<std::string> optionValue(const std::string& flag, const std::vector<std::string>& list);

// Option numbers are read whole, in the C locale, decimal only: a text that does not
// parse (empty, blanks around it, letters, hexadecimal, infinity) reads as none.
std::optional<double> parseSeconds(const std::string& text);
std::optional<std::int64_t> parseCount(const std::string& text);
std::optional<std::int32_t> parsePid(const std::string& text);

}  // namespace tavvan
