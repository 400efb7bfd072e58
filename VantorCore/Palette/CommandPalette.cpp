/*
 * Ranks palette entries by how well they match the typed text and by how often and how lately they
 * were used. Text is folded to a form without case and accents and split into characters; prepare
 * does this once for an entry, so that ranking prepared entries folds only the query. score
 * compares two folded texts, and rank adds the usage weight and sorts. The usage counts live as
 * JSON under one key of the defaults, read by loadUsage and rewritten as a whole by recordUse.
 */
#include "VantorCore/Palette/CommandPalette.hpp"

#include "Platform/UserDefaults.hpp"
#include "VantorCore/Json/JsonCoding.hpp"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace CommandPalette {

namespace {

constexpr double secondsPerDay = 86400;
constexpr double halfLifeDays = 7;
constexpr int keywordPenalty = 12;
// The weight is doubled when added to a match, so habit is worth at most 10 points and can't bury
// a much better match.
constexpr double weightCap = 5;

// Case folded and stripped of combining marks, then composed again.
icu::UnicodeString folded(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString raw =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return icu::UnicodeString(raw).foldCase();
    icu::UnicodeString decomposed = nfd->normalize(raw, status);
    icu::UnicodeString kept;
    for (int32_t i = 0; i < decomposed.length();) {
        const UChar32 c = decomposed.char32At(i);
        if (u_charType(c) != U_NON_SPACING_MARK) kept.append(c);
        i += U16_LENGTH(c);
    }
    kept.foldCase();
    icu::UnicodeString composed = nfc->normalize(kept, status);
    return U_FAILURE(status) ? kept : composed;
}

// A character may take several UTF-16 units, so the lengths are compared before the units. Both
// indexes must be below the size of their text, because the bound after each is read.
bool sameCharacter(const FoldedText& a, std::size_t i, const FoldedText& b, std::size_t j) {
    const std::int32_t al = a.bounds[i + 1] - a.bounds[i];
    const std::int32_t bl = b.bounds[j + 1] - b.bounds[j];
    return al == bl && std::equal(a.text.begin() + a.bounds[i], a.text.begin() + a.bounds[i + 1],
                                  b.text.begin() + b.bounds[j]);
}

// The query without its white space.
FoldedText withoutSpaces(const FoldedText& query) {
    FoldedText out;
    // `bounds` holds one entry more than there are characters: character i runs from bounds[i] to
    // bounds[i + 1]. "ab c" becomes "abc" with bounds 0, 1, 2, 3.
    out.bounds.push_back(0);
    for (std::size_t i = 0; i < query.size(); ++i) {
        const std::u16string_view piece(query.text.data() + query.bounds[i],
                                        static_cast<std::size_t>(query.bounds[i + 1] - query.bounds[i]));
        UChar32 first = 0;
        U16_GET(piece.data(), 0, 0, static_cast<int32_t>(piece.size()), first);
        if (u_isUWhiteSpace(first)) continue;
        out.text.append(piece);
        out.bounds.push_back(static_cast<std::int32_t>(out.text.size()));
        // Copied in step with the bounds, so that both still describe the same character.
        out.alphanumeric.push_back(query.alphanumeric[i]);
    }
    return out;
}

std::vector<std::string> keywordPieces(std::string_view keywords) {
    std::vector<std::string> out;
    std::size_t start = 0;
    // The equal sign lets the piece after the last comma be taken, even an empty one; `start` then
    // passes the size and the loop ends. "vpn, ,net " gives "vpn" and "net".
    while (start <= keywords.size()) {
        std::size_t end = keywords.find(',', start);
        if (end == std::string_view::npos) end = keywords.size();
        std::string_view piece = keywords.substr(start, end - start);
        while (!piece.empty() && (piece.front() == ' ' || piece.front() == '\t')) piece.remove_prefix(1);
        while (!piece.empty() && (piece.back() == ' ' || piece.back() == '\t')) piece.remove_suffix(1);
        if (!piece.empty()) out.emplace_back(piece);
        start = end + 1;
    }
    return out;
}

// `id` points into the entries being ranked, so these must stay alive and unmoved until ranked has
// copied the ids.
struct Ranked {
    double value;
    std::size_t position;
    const std::string* id;
};

std::vector<std::string> ranked(std::vector<Ranked> kept) {
    // Stable, so entries of equal value keep the order in which they were given.
    std::ranges::stable_sort(kept, [](const Ranked& a, const Ranked& b) { return a.value > b.value; });
    std::vector<std::string> ids;
    ids.reserve(kept.size());
    for (const Ranked& r : kept) ids.push_back(*r.id);
    return ids;
}

double entryWeight(const UsageMap& usage, const std::string& id, Date now) {
    const auto found = usage.find(id);
    return found == usage.end() ? 0 : weight(found->second, now);
}

}  // namespace

FoldedText fold(std::string_view text) {
    FoldedText out;
    const icu::UnicodeString f = folded(text);
    out.text.assign(f.getBuffer(), static_cast<std::size_t>(f.length()));
    out.bounds.push_back(0);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> characters(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !characters) {
        // Without a break iterator each code point counts as a character of its own.
        for (int32_t i = 0; i < f.length();) {
            i += U16_LENGTH(f.char32At(i));
            out.bounds.push_back(i);
        }
    } else {
        characters->setText(f);
        for (int32_t end = characters->next(); end != icu::BreakIterator::DONE; end = characters->next())
            out.bounds.push_back(end);
    }
    // The last bound is the end of the text and starts no character. Empty text has the single
    // bound 0 and so no characters.
    for (std::size_t i = 0; i + 1 < out.bounds.size(); ++i) {
        const UChar32 first = f.char32At(out.bounds[i]);
        out.alphanumeric.push_back(u_isalpha(first) || u_isdigit(first));
    }
    return out;
}

Prepared prepare(const Entry& entry) {
    Prepared p{entry.id, fold(entry.title), {}};
    for (const std::string& piece : keywordPieces(entry.keywords)) p.keywords.push_back(fold(piece));
    return p;
}

double weight(const std::optional<Usage>& usage, Date now) {
    if (!usage) return 0;
    // A last use later than `now`, as after the clock was set back, counts as age 0; a negative
    // age would raise the weight above the count.
    const double age = std::max(0.0, std::chrono::duration<double>(now - usage->last).count());
    // The weight halves every seven days: 4 uses, the last 14 days ago, weigh 4 * 2^-2 = 1.
    return static_cast<double>(usage->count) * std::exp2(-age / secondsPerDay / halfLifeDays);
}

// Walks the candidate once and takes each query character at its first chance, in order, with gaps
// allowed. "nw" in "new window" scores 9 for the n and 1 for the w of "new", less 1 for the length
// of 10, so 9.
std::optional<int> score(const FoldedText& query, const FoldedText& candidate) {
    // An empty query matches everything equally, with no deduction for length.
    if (query.size() == 0) return 0;
    std::size_t next = 0;
    int sum = 0;
    std::optional<std::size_t> last;
    for (std::size_t j = 0; j < candidate.size() && next < query.size(); ++j) {
        if (!sameCharacter(candidate, j, query, next)) continue;
        // A character that starts the text or follows something other than a letter or digit
        // begins a word and earns 9.
        sum += j == 0 || !candidate.alphanumeric[j - 1] ? 9 : 1;
        // Neighbours in the candidate earn 5 more, so "ne" in "new" makes 9 + 1 + 5 = 15.
        if (last && *last + 1 == j) sum += 5;
        last = j;
        ++next;
    }
    if (next < query.size()) return std::nullopt;
    // Whole-number division: up to seven characters cost nothing, and each full eight cost one
    // point.
    return sum - static_cast<int>(candidate.size() / 8);
}

std::optional<int> score(std::string_view query, std::string_view candidate) {
    return score(withoutSpaces(fold(query)), fold(candidate));
}

std::vector<std::string> rank(const std::vector<Prepared>& entries, std::string_view query, const UsageMap& usage,
                              Date now) {
    const FoldedText q = withoutSpaces(fold(query));
    std::vector<Ranked> kept;
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const Prepared& e = entries[k];
        std::optional<int> m = score(q, e.title);
        // Keywords are tried only when the title doesn't match at all; the best of them counts,
        // less the penalty. The result may be negative and still keeps the entry.
        if (!m) {
            for (const FoldedText& keyword : e.keywords) {
                const std::optional<int> s = score(q, keyword);
                if (s && (!m || *s - keywordPenalty > *m)) m = *s - keywordPenalty;
            }
        }
        if (!m) continue;
        const double w = entryWeight(usage, e.id, now);
        // With nothing typed the uncapped weight alone decides. Otherwise a match of 14 and a
        // weight of 8 give 14 + 2 * 5 = 24. A query of white space only takes this second way with
        // a match of 0.
        kept.push_back({query.empty() ? w : *m + 2 * std::min(w, weightCap), k, &e.id});
    }
    return ranked(std::move(kept));
}

// Prepares all entries on every call; a caller that ranks the same entries for each keystroke
// saves that work by keeping the prepared ones.
std::vector<std::string> rank(const std::vector<Entry>& entries, std::string_view query, const UsageMap& usage,
                              Date now) {
    std::vector<Prepared> prepared;
    prepared.reserve(entries.size());
    for (const Entry& e : entries) prepared.push_back(prepare(e));
    return rank(prepared, query, usage, now);
}

UsageMap loadUsage(const UserDefaults& defaults, std::string_view key) {
    const std::optional<DefaultsData> data = defaults.data(key);
    if (!data) return {};
    // Data that can't be decoded counts as no usage, and the next recordUse then writes over it.
    return Json::fromJson<UsageMap>(data->bytes, Json::Form::reference).value_or(UsageMap{});
}

void recordUse(UserDefaults& defaults, std::string_view key, const std::string& id, Date now) {
    UsageMap usage = loadUsage(defaults, key);
    // Creates the record on the first use of this id.
    Usage& record = usage[id];
    record.count += 1;
    record.last = now;
    const std::optional<std::string> encoded = Json::toJson(usage, Json::Form::reference);
    if (encoded) defaults.set(key, DefaultsData{*encoded});
    else defaults.remove(key);
}

}  // namespace CommandPalette
