#pragma once
// Ranks links last for the internet guard: each IPv4 and IPv6 default route of the main
// table through a ranked link is put at its own metric plus a band, so that every other
// link's default wins; releasing puts the recorded metric back. What is held is written
// (and synced) to a state file before any route changes, so that a crash or a kill leaves
// nothing a later start cannot give back. Only the privileged helper holds one, for its
// whole life, and calls it from one thread.

#include "Platform/RtNetlink.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

class NetGuardRank {
public:
    // A default route's metric before ranking: the family (AF_INET, AF_INET6) and the metric.
    struct Original {
        int family = 0;
        std::uint32_t metric = 0;
        friend bool operator==(const Original&, const Original&) = default;
    };
    // A link this instance ranked and has not yet released.
    struct Entry {
        std::string link;
        int ifindex = 0;
        std::vector<Original> originals;
    };

    // `stateFile` keeps the entries; `procRoot` gives this boot's id. Entries of this boot
    // are taken over (to be released: nothing is wanted yet), another boot's are dropped.
    explicit NetGuardRank(std::filesystem::path stateFile, std::filesystem::path procRoot = "/proc");

    // The held links' names, sorted.
    std::vector<std::string> interfaces() const;
    // Ranks exactly `names` last: held links not named are released (one whose release
    // fails stays held and is tried again), each named one is ranked (again). Gives the
    // last failure's text, or nothing when every name was ranked.
    std::optional<std::string> set(const std::vector<std::string>& names);
    // Releases everything; what fails to be released stays held, to be tried again.
    void clear();
    // After a route change, or now and then: a default route put back by someone else
    // under a ranked link is ranked again, and failed releases are tried again.
    void recheck();

    // The kernel's refusals, for the owner's log.
    std::function<void(const std::string&)> log;

private:
    struct Tables;
    // Ranks one link from `tables`; the failure's text, if any.
    std::optional<std::string> rankLink(const std::string& name, const RtNetlink::Link& link, const Tables& tables);
    // False when a route could not be put back; the entry then stays.
    bool release(const Entry& entry, const Tables& tables);
    void releaseUnwanted(const Tables& tables);
    bool save();
    void note(const std::string& text) const;

    std::filesystem::path stateFile_;
    std::string bootId_;
    std::vector<Entry> held_;
    std::set<std::string> wanted_;
};
