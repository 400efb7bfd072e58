#pragma once
// Which host name a process meant when it connected to an address: the hash of its
// resolver query just before the connection, read through the name dictionary, else the
// dictionary's index from address to name. One instance per collector, safe to use from
// several threads (one lock around every operation).

#include "Platform/Clock.hpp"
#include "VantorCore/NetTrail/NameDictionary.hpp"
#include "VantorCore/NetTrail/NetAddress.hpp"
#include "VantorCore/NetTrail/ResolverLog.hpp"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class NameMatcher {
public:
    // How far before a connection a resolver record may lie.
    static constexpr double window = 5.0;

    explicit NameMatcher(NameDictionary dictionary);

    // A new dictionary and its address index; the recent records and counters stay.
    void replace(NameDictionary dictionary);
    void add(const ResolverLog::Ask& ask);
    // Forgets the processes whose last record is 60 seconds old or older.
    void prune(Date now);
    // The host name for a connection of `pid` to `address` at `at`; `count` moves the
    // counters.
    std::optional<std::string> name(std::int32_t pid, const NetAddress& address, Date at, bool count);
    void resetCounters();

    NameDictionary dictionary() const;
    std::int64_t asked() const;
    std::int64_t hashed() const;
    std::int64_t named() const;

private:
    NameDictionary dictionary_;
    std::unordered_map<NetAddress, std::string> byAddress_;
    std::map<std::int32_t, std::vector<ResolverLog::Ask>> recent_;
    mutable std::mutex lock_;
    std::int64_t asked_ = 0;
    std::int64_t hashed_ = 0;
    std::int64_t named_ = 0;

    void index();  // rebuilds byAddress_; the caller holds the lock
    bool lists(const std::string& name, const NetAddress& address) const;
};
