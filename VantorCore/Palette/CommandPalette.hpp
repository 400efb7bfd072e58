#pragma once
// What the command palettes share: how often and how lately an entry was run, the fuzzy
// score of typed text against a title or keyword, and the ranking of the entries for what
// was typed. The ranking reads only its arguments.
//
// Texts are compared folded: case and accents ignored, cut into user-perceived characters.
// A palette that stays open folds its entries once (`Prepared`) and ranks them at each
// keystroke; `rank` on plain entries folds them on every call.

#include "Platform/Clock.hpp"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class UserDefaults;

namespace CommandPalette {

struct Usage {
    std::int64_t count = 0;
    Date last;

    bool operator==(const Usage&) const = default;

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("count", self.count)("last", self.last);
    }
};

using UsageMap = std::map<std::string, Usage>;

struct Entry {
    std::string id;
    std::string title;
    std::string keywords;  // words and phrases between commas
};

// A text folded and cut into characters: character i is text[bounds[i], bounds[i + 1]).
struct FoldedText {
    std::u16string text;
    std::vector<std::int32_t> bounds;
    // Whether each character is a letter or a digit.
    std::vector<bool> alphanumeric;

    std::size_t size() const { return alphanumeric.size(); }
};

FoldedText fold(std::string_view text);

// An entry with its title and keyword pieces folded.
struct Prepared {
    std::string id;
    FoldedText title;
    std::vector<FoldedText> keywords;
};

Prepared prepare(const Entry& entry);

// count × 2^(−age / 7 days); 0 without a record; a `last` in the future counts as now.
double weight(const std::optional<Usage>& usage, Date now);

// The score of `query` against one title or keyword; none when it does not match.
std::optional<int> score(std::string_view query, std::string_view candidate);
std::optional<int> score(const FoldedText& query, const FoldedText& candidate);

// The ids of the entries that match `query`, best first; equal ranks keep the given order.
std::vector<std::string> rank(const std::vector<Entry>& entries, std::string_view query, const UsageMap& usage,
                              Date now);
std::vector<std::string> rank(const std::vector<Prepared>& entries, std::string_view query, const UsageMap& usage,
                              Date now);

// The usage map stored as data under `key`: JSON of the whole map, dates in seconds since
// 2001. Missing or undecodable data reads as empty.
UsageMap loadUsage(const UserDefaults& defaults, std::string_view key);
// Counts one more run of `id` at `now` and stores the whole map again. Throws DefaultsError
// when the document cannot be written.
void recordUse(UserDefaults& defaults, std::string_view key, const std::string& id, Date now);

}  // namespace CommandPalette
