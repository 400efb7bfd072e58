/*
 * Reads the public name list and turns timed lookups plus resolver records into a dictionary of
 * hashes, names and addresses. The link between a lookup and a record is time alone: a record
 * counts for a lookup when it falls within its slightly widened window. Canary hashes are stored
 * alongside, so that a later run can compare them and tell whether the other hashes still hold.
 */
#include "VantorCore/NetTrail/NameDictionary.hpp"

#include "VantorCore/Text/Lowered.hpp"

#include <algorithm>
#include <chrono>
#include <set>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

// Named, so that a build that joins files keeps these apart from other files' helpers.
namespace nameDictionaryRules {

constexpr auto windowSlack = std::chrono::milliseconds(20);

// A tab or a Unicode space separator (category Zs).
bool blank(UChar32 c) { return c == '\t' || u_charType(c) == U_SPACE_SEPARATOR; }

// Steps by whole UTF-8 code points from both ends, because a space separator such as the no-break
// space takes several bytes. The result is a view into text and lives no longer than it.
std::string_view trimmed(std::string_view text) {
    auto at = [&](int32_t& i, bool forward) {
        UChar32 c = 0;
        const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
        int32_t length = static_cast<int32_t>(text.size());
        if (forward) {
            U8_NEXT(bytes, i, length, c);
        } else {
            U8_PREV(bytes, 0, i, c);
        }
        return c;
    };
    int32_t start = 0;
    while (start < static_cast<int32_t>(text.size())) {
        int32_t next = start;
        if (!blank(at(next, true))) break;
        start = next;
    }
    int32_t end = static_cast<int32_t>(text.size());
    while (end > start) {
        int32_t previous = end;
        if (!blank(at(previous, false))) break;
        end = previous;
    }
    return text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

}  // namespace nameDictionaryRules

NameDictionary::List NameDictionary::parseList(std::string_view text) {
    using namespace nameDictionaryRules;
    List list;
    std::set<std::string> seen;
    bool inCanaries = false;
    std::size_t from = 0;
    // The last line sets from to size + 1, which ends the loop. With <=, a text ending in a
    // newline yields one more empty line, which is skipped.
    while (from <= text.size()) {
        std::size_t newline = text.find('\n', from);
        std::string_view line = trimmed(text.substr(from, newline == std::string_view::npos ? text.npos : newline - from));
        from = newline == std::string_view::npos ? text.size() + 1 : newline + 1;
        if (!line.empty() && line.front() == '#') {
            // Every comment line sets the flag anew: "# Canaries (stable)" opens the section, any
            // other full-line comment closes it.
            inCanaries = Text::lowered(std::string(line)).rfind("# canaries", 0) == 0;
            continue;
        }
        // Cuts a trailing comment and the blanks before it: "Host.Example  # note" becomes
        // "host.example".
        std::string entry = Text::lowered(std::string(trimmed(line.substr(0, line.find('#')))));
        // The first appearance of an entry decides its section; repeats are dropped whole.
        if (entry.empty() || !seen.insert(entry).second) continue;
        list.names.push_back(entry);
        if (inCanaries) list.canaries.push_back(entry);
    }
    return list;
}

NameDictionary NameDictionary::learn(const std::vector<Asked>& asked, const std::vector<ResolverLog::Ask>& lines,
                                     std::int32_t pid, const std::vector<std::string>& canaryNames,
                                     const std::string& macBuild, Date at) {
    using namespace nameDictionaryRules;
    std::vector<ResolverLog::Ask> own;
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(own), [&](const ResolverLog::Ask& a) { return a.pid == pid; });
    NameDictionary dictionary;
    dictionary.learned = at;
    dictionary.macBuild = macBuild;
    for (const Asked& lookup : asked) {
        std::set<std::string> hashes;
        for (const ResolverLog::Ask& a : own) {
            // A lookup from 10.000 s to 10.030 s accepts records from 9.980 s to 10.050 s.
            if (a.time >= lookup.start - windowSlack && a.time <= lookup.end + windowSlack) hashes.insert(a.hash);
        }
        // The set folds repeated records of one hash into one, so a lookup logged twice still
        // teaches its name.
        if (hashes.size() != 1) continue;  // none, or more than one: this lookup teaches nothing
        const std::string& hash = *hashes.begin();
        dictionary.names[hash] = lookup.name;
        dictionary.addresses[lookup.name] = lookup.addresses;
        if (std::find(canaryNames.begin(), canaryNames.end(), lookup.name) != canaryNames.end()) {
            dictionary.canaries[lookup.name] = hash;
        }
    }
    return dictionary;
}

// One differing hash settles it as false, whatever the others say. Stored a→h1, b→h2 against now
// b→h2, c→h9 gives true, as only b is compared.
std::optional<bool> NameDictionary::saltUnchanged(const std::map<std::string, std::string>& now) const {
    bool shared = false;
    for (const auto& [name, hash] : now) {
        auto stored = canaries.find(name);
        if (stored == canaries.end()) continue;
        if (stored->second != hash) return false;
        shared = true;
    }
    if (!shared) return std::nullopt;
    return true;
}
