#pragma once
// Which AI agent session a process belongs to: walks from the process up through its
// parents, recognises agents by command name and, for interpreters, by markers in their
// arguments, and names the outermost agent it finds. Answers are kept per process
// incarnation (pid and start ticks); two counters tell how often a counted lookup found
// its own process unreadable.
//
// It reads nothing itself: the process table, the arguments and the working folder come
// through the readers its owner gives it. Arguments are only matched, never kept.
// Any thread may ask.

#include "VantorCore/NetTrail/NetTrailSession.hpp"
#include "VantorCore/Readings/ProcessReading.hpp"

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

class NetTrailAttribution {
public:
    struct Readers {
        std::function<std::optional<ProcessReading>(std::int32_t pid)> basic;
        std::function<std::optional<std::string>(std::int32_t pid)> arguments;
        std::function<std::optional<std::string>(std::int32_t pid)> folder;
    };

    // Processes looked at in one walk: the process and its 39 nearest ancestors.
    static constexpr std::size_t chainLimit = 40;
    // Answers kept; an insertion past this empties the cache (and the folders with it).
    static constexpr std::size_t cacheLimit = 20000;

    // `commands`: agent command names (exact); `markers`: substrings of an interpreter's
    // arguments that make it an agent.
    NetTrailAttribution(std::vector<std::string> commands, std::vector<std::string> markers, Readers readers);

    // The session of the process, none when it belongs to none (or pid ≤ 0). A counted
    // lookup adds to `asked`, and to `unknownChain` when the process itself is unreadable.
    std::optional<NetTrailSession> session(std::int32_t pid, bool count);

    std::int64_t asked() const;
    std::int64_t unknownChain() const;
    // Both counters read together.
    std::pair<std::int64_t, std::int64_t> counters() const;

private:
    enum class Kind { agent, other, unknown };
    Kind classify(const ProcessReading& reading) const;
    std::string agentId(const ProcessReading& agent) const;
    std::optional<std::string> folderOf(const ProcessReading& agent);

    std::set<std::string> commands_;
    std::vector<std::string> markers_;
    Readers readers_;

    mutable std::mutex lock_;
    std::unordered_map<std::string, std::optional<NetTrailSession>> cache_;
    std::unordered_map<std::string, std::optional<std::string>> folders_;
    std::int64_t asked_ = 0;
    std::int64_t unknownChain_ = 0;
};
