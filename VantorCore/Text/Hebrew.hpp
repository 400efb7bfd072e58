#pragma once
// Hebrew for the Russian texts of the disk-usage and cleanup views, which are written
// only in English and Russian.

#include "VantorCore/Text/AppLanguage.hpp"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Hebrew {

// Russian text to its Hebrew text, one row per Russian text the views show.
const std::map<std::string, std::string, std::less<>>& table();

// The two keys of the table that also begin longer texts (a list of versions follows).
const std::vector<std::string>& prefixKeys();

// The Hebrew for a Russian text: its row; for "сейчас работает NAME" the Hebrew of that
// phrase with NAME kept; for a text that begins with one of the prefix keys, that key's
// Hebrew with the rest kept. Nothing for any other text. Matching is exact.
std::optional<std::string> fromRussian(std::optional<std::string_view> russian);

}  // namespace Hebrew

namespace Language {

// The text for `language` of a text kept in English and Russian only: Hebrew is the
// table's Hebrew for the Russian text, else the English text, marked right to left.
std::string textFromRussian(AppLanguage language, std::string en, std::string ru);

}  // namespace Language
