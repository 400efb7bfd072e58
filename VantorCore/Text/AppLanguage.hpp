#pragma once
// The languages texts reach the owner in (English, Russian, Hebrew), the one this process
// shows, and the pickers that choose a text for a language. Hebrew texts are marked to be
// laid out right to left.

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

enum class AppLanguage { en, ru, he };

namespace Language {

// "en", "ru" or "he".
std::string_view rawValue(AppLanguage language);
std::optional<AppLanguage> fromRaw(std::string_view raw);

// The language the environment asks for: the first entry, in the order of LANGUAGE's
// colon-separated list, then LC_ALL, LC_MESSAGES and LANG, whose language code (the part
// before "_", "." or "@") is en, ru or he; entries naming another language, and "C", are
// passed over. English when none does. `variable` reads one environment variable.
AppLanguage fromEnvironment(const std::function<std::optional<std::string>(const char*)>& variable);

// This process's language: read from its environment at first use, then fixed.
AppLanguage current();

// True when some code point of the UTF-8 text lies in U+0590 to U+05FF.
bool containsHebrew(std::string_view text);

// The text with a right-to-left mark (U+200F) in front when it holds Hebrew and does not
// already begin with a Hebrew letter or that mark; otherwise the text unchanged.
std::string rtlMarked(std::string text);

// One text in the three languages, for a table of texts looked up by their Russian.
struct TextRow {
    std::string_view ru, en, he;
};

// The text of the row whose Russian is `russian`, in `language`: the Russian itself for
// Russian and when no row has it. Hebrew is marked right to left.
std::string fromTable(std::span<const TextRow> rows, std::string_view russian, AppLanguage language);

// The text for `language`: a missing Russian or Hebrew text falls back to English; the
// Hebrew choice is marked right to left.
std::string text(AppLanguage language, std::string en, std::optional<std::string> ru = std::nullopt,
                 std::optional<std::string> he = std::nullopt);

// The same choice for whole lists of lines; every Hebrew-choice line is marked.
std::vector<std::string> lines(AppLanguage language, std::vector<std::string> en,
                               std::optional<std::vector<std::string>> ru = std::nullopt,
                               std::optional<std::vector<std::string>> he = std::nullopt);

}  // namespace Language
