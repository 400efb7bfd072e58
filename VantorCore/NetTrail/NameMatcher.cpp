/*
 * Names the host behind a connection from two sources: the resolver records of the same process
 * around that time, and an index of addresses that belong to exactly one name. add() collects
 * records per process, name() weighs them against the dictionary, and prune() forgets processes
 * that have gone quiet. Dictionary, index, records and counters share one lock, taken by each
 * public method here.
 */
#include "VantorCore/NetTrail/NameMatcher.hpp"

#include <algorithm>
#include <chrono>
#include <set>

// Named, so that a build that joins files keeps these apart from other files' helpers.
namespace nameMatcherRules {

constexpr std::size_t recordsBeforeCleaning = 32;
constexpr auto recordsKept = std::chrono::seconds(10);
constexpr auto processKept = std::chrono::seconds(60);
constexpr auto lateSlack = std::chrono::milliseconds(500);

Date::duration seconds(double s) { return std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(s)); }

}  // namespace nameMatcherRules

NameMatcher::NameMatcher(NameDictionary dictionary) : dictionary_(std::move(dictionary)) { index(); }

// Inverts the name-to-addresses map. It takes no lock itself: replace() already holds the
// non-recursive mutex, and the constructor runs before the object is shared.
void NameMatcher::index() {
    std::unordered_map<NetAddress, std::set<std::string>> owners;
    for (const auto& [name, texts] : dictionary_.addresses) {
        for (const std::string& text : texts) {
            if (auto address = NetAddress::parse(text)) owners[*address].insert(name);
        }
    }
    byAddress_.clear();
    for (const auto& [address, names] : owners) {
        // An address listed by two names is left out, since it cannot tell which was meant.
        if (names.size() == 1) byAddress_.emplace(address, *names.begin());
    }
}

bool NameMatcher::lists(const std::string& name, const NetAddress& address) const {
    auto found = dictionary_.addresses.find(name);
    if (found == dictionary_.addresses.end()) return false;
    // Compares parsed addresses, so different spellings of one address match; a text that does not
    // parse matches nothing.
    return std::any_of(found->second.begin(), found->second.end(),
                       [&](const std::string& text) { return NetAddress::parse(text) == address; });
}

void NameMatcher::replace(NameDictionary dictionary) {
    std::lock_guard<std::mutex> guard(lock_);
    dictionary_ = std::move(dictionary);
    // Rebuilt under the same lock, so name() never sees a new dictionary with the old index.
    index();
}

void NameMatcher::add(const ResolverLog::Ask& ask) {
    using namespace nameMatcherRules;
    std::lock_guard<std::mutex> guard(lock_);
    std::vector<ResolverLog::Ask>& list = recent_[ask.pid];
    list.push_back(ask);
    // Age is measured from the newly added record, not from the clock.
    Date cutOff = ask.time - recordsKept;
    // Sweeps only when the list has grown past 32 or its front is over 10 s older than the new
    // record; recent records stay even beyond 32.
    if (list.size() > recordsBeforeCleaning || list.front().time < cutOff) {
        std::erase_if(list, [&](const ResolverLog::Ask& a) { return a.time < cutOff; });
    }
}

void NameMatcher::prune(Date now) {
    using namespace nameMatcherRules;
    std::lock_guard<std::mutex> guard(lock_);
    std::erase_if(recent_, [&](const auto& entry) {
        // Judged by the last record added: a process whose last one is 60 s old or more is
        // dropped.
        return entry.second.empty() || !(entry.second.back().time > now - processKept);
    });
}

std::optional<std::string> NameMatcher::name(std::int32_t pid, const NetAddress& address, Date at, bool count) {
    using namespace nameMatcherRules;
    std::lock_guard<std::mutex> guard(lock_);
    std::set<std::string> hashes;
    if (auto found = recent_.find(pid); found != recent_.end()) {
        for (const ResolverLog::Ask& a : found->second) {
            // Records may lie up to 500 ms after the connection time and still count.
            if (a.time >= at - seconds(window) && a.time <= at + lateSlack) hashes.insert(a.hash);
        }
    }
    auto indexed = byAddress_.find(address);
    std::optional<std::string> result;
    bool settled = false;
    if (hashes.size() == 1) {
        auto known = dictionary_.names.find(*hashes.begin());
        if (known != dictionary_.names.end()) {
            // If the one hash means a but the index gives the address to b, the hash is not
            // believed and the fallback below answers b.
            bool conflict = indexed != byAddress_.end() && indexed->second != known->second;
            if (lists(known->second, address) || !conflict) {
                result = known->second;
                settled = true;
            }
        }
    } else if (hashes.size() > 1) {
        // With several hashes the address decides: if they mean a and b and only a lists the
        // address, the answer is a. If both list it, no name is chosen.
        std::set<std::string> listing;
        for (const std::string& hash : hashes) {
            auto known = dictionary_.names.find(hash);
            if (known != dictionary_.names.end() && lists(known->second, address)) listing.insert(known->second);
        }
        if (listing.size() == 1) {
            result = *listing.begin();
            settled = true;
        }
    }
    // Also the path when the process has no record in the window.
    if (!settled && indexed != byAddress_.end()) result = indexed->second;
    // The counters change only on request, so a caller can ask for a name without affecting them.
    if (count) {
        ++asked_;
        if (!hashes.empty()) ++hashed_;
        if (result) ++named_;
    }
    return result;
}

void NameMatcher::resetCounters() {
    std::lock_guard<std::mutex> guard(lock_);
    asked_ = hashed_ = named_ = 0;
}

NameDictionary NameMatcher::dictionary() const {
    std::lock_guard<std::mutex> guard(lock_);
    return dictionary_;
}

// Each counter is read under its own locking, so values from separate calls may straddle a name()
// call.
std::int64_t NameMatcher::asked() const {
    std::lock_guard<std::mutex> guard(lock_);
    return asked_;
}

std::int64_t NameMatcher::hashed() const {
    std::lock_guard<std::mutex> guard(lock_);
    return hashed_;
}

std::int64_t NameMatcher::named() const {
    std::lock_guard<std::mutex> guard(lock_);
    return named_;
}
