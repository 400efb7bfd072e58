#pragma once
// Small pieces for reading the one-line and line-per-record text files of /proc and /sys:
// trimming, splitting into lines and words, and whole-text numbers.

#include <charconv>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace TextFile {

// What `trimmed` takes off both ends unless told otherwise.
inline constexpr std::string_view blanks = " \t\r\n";

// What `words` splits at unless told otherwise.
inline constexpr std::string_view separators = " \t\n";

// `text` without the characters of `cut` at either end.
std::string_view trimmed(std::string_view text, std::string_view cut = blanks);

// The non-empty pieces of `text` between characters of `at`, in order.
std::vector<std::string_view> words(std::string_view text, std::string_view at = separators);

// The non-empty lines of `text`, without their '\n'.
std::vector<std::string_view> lines(std::string_view text);

// What follows the first line of `text` (a table's column header, say); empty when
// `text` is a single line.
std::string_view afterFirstLine(std::string_view text);

// The whole of `text` as an integer in `base`; absent when it is empty, out of range
// for T, or holds anything besides the number (blanks included).
template <class T> std::optional<T> wholeNumber(std::string_view text, int base = 10) {
    T value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The content of `file` without the characters of `cut` at either end; absent when the
// file cannot be read.
std::optional<std::string> readTrimmed(const std::filesystem::path& file, std::string_view cut = blanks);

// The trimmed content of `file` as a whole number; absent when the file cannot be read
// or holds anything besides the number.
std::optional<long long> readWholeNumber(const std::filesystem::path& file, std::string_view cut = blanks);

}  // namespace TextFile
