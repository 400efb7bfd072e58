/*
 * Keeps the table of known network owners: when its learning period ends, whether an owner is in
 * it, and whether its content still matches its signature. Signing and checking both go through
 * signedBytes, so they cover the same serialized form. A table can also be derived again from
 * stored days, and it comes out unsigned.
 */
#include "VantorCore/NetTrail/KnownOwners.hpp"

#include "Platform/Base64.hpp"
#include "Platform/Crypto.hpp"
#include "VantorCore/Json/JsonCoding.hpp"

#include <algorithm>
#include <cmath>

namespace {

// What is signed: the table as the trail's files store it, without its signature.
std::optional<std::string> signedBytes(const KnownOwners& table) {
    KnownOwners unsigned_ = table;
    // The signature cannot be part of its own input; left in, a check would hash other bytes than
    // sign did.
    unsigned_.signature.reset();
    return Json::toJson(unsigned_, Json::Form::store);
}

}  // namespace

Date KnownOwners::learningEnds() const {
    // Beyond any real length (and beyond what a time point can add) learning never ends.
    constexpr double longest = 1e12;
    double seconds = learningSeconds.value_or(learningPeriod);
    // NaN needs its own test because it fails every comparison and would pass through std::max
    // below.
    if (std::isnan(seconds) || seconds >= longest) return Date::max();
    seconds = std::max(seconds, -longest);
    return learningSince + std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(seconds));
}

bool KnownOwners::knows(const std::string& owner) const {
    return owners.contains(owner) || std::find(expected.begin(), expected.end(), owner) != expected.end();
}

// Call this after the last change to the table, as a later change to a stored field makes valid()
// fail. A table that cannot be serialized ends up with no signature rather than a stale one.
void KnownOwners::sign(std::string_view key) {
    std::optional<std::string> bytes = signedBytes(*this);
    if (!bytes) {
        signature.reset();
        return;
    }
    signature = Base64::encoded(Crypto::hmacSha256(key, *bytes));
}

bool KnownOwners::valid(std::string_view key) const {
    if (!signature) return false;
    std::optional<std::string> code = Base64::decoded(*signature);
    std::optional<std::string> bytes = signedBytes(*this);
    if (!code || !bytes) return false;
    return Crypto::sameSecret(*code, Crypto::hmacSha256(key, *bytes));
}

KnownOwners KnownOwners::rebuilt(const std::vector<NetTrailDay>& days, std::vector<std::string> expected,
                                 Date learningSince) {
    KnownOwners table = started(learningSince);
    table.expected = std::move(expected);
    std::vector<const NetTrailDay*> ordered;
    for (const auto& d : days) ordered.push_back(&d);
    // Oldest day first, then earliest entry first within the day: try_emplace keeps the first
    // insertion. With entries at 09:00 and 14:00 for one owner, the 09:00 time and agent stay.
    std::stable_sort(ordered.begin(), ordered.end(), [](auto* a, auto* b) { return a->date < b->date; });
    for (const NetTrailDay* d : ordered) {
        std::vector<std::pair<const NetTrailEntry*, const std::string*>> entries;
        for (const auto& [key, sessionDay] : d->sessions)
            for (const auto& [entryKey, entry] : sessionDay.entries) entries.emplace_back(&entry, &sessionDay.session.agent);
        std::stable_sort(entries.begin(), entries.end(), [](auto& a, auto& b) { return a.first->first < b.first->first; });
        for (const auto& [entry, agent] : entries)
            if (entry->owner) table.owners.try_emplace(*entry->owner, Owner{entry->first, *agent});
    }
    return table;
}
