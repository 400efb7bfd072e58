/*
 * Works out a language from environment entries and picks texts for a language, marking Hebrew
 * ones. One name table serves both directions, and environment entries go through the same lookup
 * once trimmed to their code. The pickers take the language as an argument and do not consult
 * current(). Their Hebrew choice passes through rtlMarked, which goes by content, so an English
 * fallback without Hebrew letters stays unmarked.
 */
#include "VantorCore/Text/AppLanguage.hpp"

#include "Platform/Environment.hpp"
#include "Platform/TextFile.hpp"
#include "VantorCore/Text/RawNames.hpp"
#include "VantorCore/Text/Utf8.hpp"

#include <utility>

namespace Language {

namespace {

constexpr std::pair<AppLanguage, std::string_view> languageNames[] = {
    {AppLanguage::en, "en"},
    {AppLanguage::ru, "ru"},
    {AppLanguage::he, "he"},
};

constexpr std::string_view rightToLeftMark = "\u200F";

bool isHebrew(char32_t c) { return c >= 0x0590 && c <= 0x05FF; }

// The language an entry such as "he_IL.UTF-8" or "ru" names, when it is one of ours.
std::optional<AppLanguage> languageOfEntry(std::string_view entry) {
    // "he_IL.UTF-8" is cut to "he". With no separator the position is npos and substr keeps the
    // whole entry, as for "ru"; "C.UTF-8" becomes "C" and matches nothing.
    return fromRaw(entry.substr(0, entry.find_first_of("_.@")));
}

}  // namespace

std::string_view rawValue(AppLanguage language) { return RawNames::nameOf(languageNames, language); }

std::optional<AppLanguage> fromRaw(std::string_view raw) { return RawNames::valueOf(languageNames, raw); }

AppLanguage fromEnvironment(const std::function<std::optional<std::string>(const char*)>& variable) {
    std::vector<std::string> entries;
    if (std::optional<std::string> list = variable("LANGUAGE")) {
        // Copied into strings because the list the words were cut from ends with this block.
        for (std::string_view entry : TextFile::words(*list, ":")) entries.emplace_back(entry);
    }
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (std::optional<std::string> value = variable(name)) entries.push_back(*value);
    }
    // An unknown language does not end the search: LANGUAGE "fr:he" with LANG "ru_RU.UTF-8" gives
    // Hebrew.
    for (const std::string& entry : entries) {
        if (std::optional<AppLanguage> language = languageOfEntry(entry)) return *language;
    }
    return AppLanguage::en;
}

AppLanguage current() {
    // Initialised once, even when several threads call first; later changes to the environment are
    // not seen.
    static const AppLanguage language = fromEnvironment(Environment::variable);
    return language;
}

bool containsHebrew(std::string_view text) {
    while (!text.empty()) {
        const Utf8::Decoded d = Utf8::decodeFirst(text);
        if (isHebrew(d.value)) return true;
        // The loop ends only because each decoded step removes at least one byte.
        text.remove_prefix(d.length);
    }
    return false;
}

std::string rtlMarked(std::string text) {
    if (text.empty()) return text;
    // A text that opens with a Hebrew letter already takes its direction from it. One that opens
    // with a Latin word and holds Hebrew later would be laid out left to right, so it gets the
    // mark. The check also keeps a second call from adding a second mark.
    if (text.starts_with(rightToLeftMark) || isHebrew(Utf8::decodeFirst(text).value)) return text;
    if (!containsHebrew(text)) return text;
    return std::string(rightToLeftMark) + text;
}

std::string fromTable(std::span<const TextRow> rows, std::string_view russian, AppLanguage language) {
    if (language != AppLanguage::ru) {
        for (const TextRow& row : rows) {
            // The first row with this Russian wins when several share it.
            if (row.ru != russian) continue;
            return language == AppLanguage::en ? std::string(row.en) : rtlMarked(std::string(row.he));
        }
    }
    return std::string(russian);
}

std::string text(AppLanguage language, std::string en, std::optional<std::string> ru, std::optional<std::string> he) {
    switch (language) {
    case AppLanguage::en:
        return en;
    case AppLanguage::ru:
        return ru ? std::move(*ru) : std::move(en);
    case AppLanguage::he:
        return rtlMarked(he ? std::move(*he) : std::move(en));
    }
    // Reached only by a value outside the three enumerators.
    return en;
}

std::vector<std::string> lines(AppLanguage language, std::vector<std::string> en,
                               std::optional<std::vector<std::string>> ru,
                               std::optional<std::vector<std::string>> he) {
    switch (language) {
    case AppLanguage::en:
        return en;
    case AppLanguage::ru:
        return ru ? std::move(*ru) : std::move(en);
    case AppLanguage::he: {
        std::vector<std::string> chosen = he ? std::move(*he) : std::move(en);
        // Each line is judged by itself, so a list can mix marked and unmarked lines.
        for (std::string& line : chosen) line = rtlMarked(std::move(line));
        return chosen;
    }
    }
    return en;
}

}  // namespace Language
