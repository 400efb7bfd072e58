#pragma once
// Reads XML property lists: the text values of a list whose root is a dictionary.
// Binary property lists are not read (they give nothing).

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace PropertyList {

// The entries of the root dictionary whose value is a <string>, key to text; entries of
// other kinds and everything nested deeper are left out. Absent when the document is
// not a well-formed XML property list with a dictionary at its root.
std::optional<std::map<std::string, std::string>> parseTexts(std::string_view xml);

// The same for a regular file of at most a few megabytes; absent when it cannot be read.
std::optional<std::map<std::string, std::string>> texts(const std::filesystem::path& file);

// The string entries of the dictionary stored under `key` in the root dictionary. Absent
// when the document is not such a list or the root holds no dictionary under `key`.
std::optional<std::map<std::string, std::string>> parseNestedTexts(std::string_view xml, std::string_view key);
std::optional<std::map<std::string, std::string>> nestedTexts(const std::filesystem::path& file, std::string_view key);

}  // namespace PropertyList
