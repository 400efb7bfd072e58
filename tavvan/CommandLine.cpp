/*
 * Keeps a run's arguments twice: in order, for lookups by position, and as a set, for flag tests.
 * Option values come from a search of the ordered list that also works on any other list of words.
 * The number readers share one approach: drop a harmless leading plus, parse, then accept the
 * result only if the whole text was consumed.
 */
#include "tavvan/CommandLine.hpp"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <limits>
#include <system_error>

namespace tavvan {

CommandLine::CommandLine(std::vector<std::string> arguments) : arguments_(std::move(arguments)) {
    // The program's path at index 0 stays out of the set, so it can never pass for a flag. The
    // loop reads the member because the parameter has already been moved from.
    for (std::size_t index = 1; index < arguments_.size(); ++index) words_.insert(arguments_[index]);
}

std::optional<std::string> CommandLine::argument(std::size_t index) const {
    if (index >= arguments_.size()) return std::nullopt;
    return arguments_[index];
}

std::string CommandLine::commandWord() const { return argument(1).value_or("status"); }

bool CommandLine::hasFlag(const std::string& flag) const { return words_.count(flag) > 0; }

std::optional<std::string> CommandLine::argumentAfter(const std::string& flag) const {
    return optionValue(flag, arguments_);
}

std::string ownProgramPath(const CommandLine& line) {
    std::error_code error;
    std::filesystem::path self = std::filesystem::canonical("/proc/self/exe", error);
    // The fallback tolerates a path whose last parts do not exist. Its own error is not reported:
    // the result is then an empty string.
    if (error) self = std::filesystem::weakly_canonical(line.argument(0).value_or(""), error);
    return self.string();
}

std::optional<std::string> optionValue(const std::string& flag, const std::vector<std::string>& list) {
    for (std::size_t index = 0; index < list.size(); ++index)
        if (list[index] == flag) {
            // The first occurrence decides. In `--timeout 5 --timeout 9` the value is 5, and a
            // flag standing last gives none.
            if (index + 1 < list.size()) return list[index + 1];
            return std::nullopt;
        }
    return std::nullopt;
}

namespace {

// from_chars takes no leading "+"; a sign is allowed once, before a digit or a point.
std::string_view withoutPlus(std::string_view text) {
    // "+5" becomes "5". "+-5" and a lone "+" are left as they are, and from_chars then rejects
    // them, so a doubled sign never parses.
    if (text.size() > 1 && text[0] == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
    return text;
}

template <typename Integer>
std::optional<Integer> parseInteger(const std::string& text) {
    std::string_view view = withoutPlus(text);
    if (view.empty()) return std::nullopt;
    Integer value{};
    auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value, 10);
    // Both tests are needed: "12x" parses without error but stops at the x, and 5000000000
    // consumes all its digits but is out of range for a 32-bit pid.
    if (error != std::errc() || end != view.data() + view.size()) return std::nullopt;
    return value;
}

}  // namespace

// Negative values and zero are accepted here, so a caller that needs a positive time must check
// for it. "1.5e1" reads as 15, while "1e400" is out of range and reads as none.
std::optional<double> parseSeconds(const std::string& text) {
    std::string_view view = withoutPlus(text);
    if (view.empty()) return std::nullopt;
    // Only digits, one sign, a point and a decimal exponent: this keeps out "inf", "nan"
    // and hexadecimal forms, which from_chars would otherwise take.
    for (char c : view)
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E')) return std::nullopt;
    double value = 0;
    auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value, std::chars_format::general);
    if (error != std::errc() || end != view.data() + view.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<std::int64_t> parseCount(const std::string& text) { return parseInteger<std::int64_t>(text); }

std::optional<std::int32_t> parsePid(const std::string& text) { return parseInteger<std::int32_t>(text); }

}  // namespace tavvan
