/*
 * Finds a process's agent session by collecting its chain of ancestors, classifying each one and
 * taking the outermost agent. The lock covers only the maps and counters and is released while a
 * reader runs, so a slow read does not hold up other threads. Two threads may therefore work out
 * the same answer at once; the later store simply replaces the earlier.
 */
#include "VantorCore/NetTrail/NetTrailAttribution.hpp"

#include <algorithm>
#include <array>
#include <string_view>
#include <unordered_set>

namespace {

bool isInterpreter(const std::string& name) {
    static const std::array<std::string_view, 6> names{"node", "bun", "deno", "python", "python3", "Python"};
    // The prefix test covers versioned names such as "python3.11"; matching is case-sensitive,
    // hence the separate "Python".
    return name.starts_with("python") || std::find(names.begin(), names.end(), name) != names.end();
}

// Display ids by what an interpreter agent's arguments contain, tried in this order.
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> displayIds{{
    {"claude-code", "claude"},
    {"@openai/codex", "codex"},
    {"gemini-cli", "gemini"},
    {"@github/copilot", "copilot"},
    {"aider", "aider"},
}};

// The incarnation's key: a reused pid never meets an old answer.
std::string keyOf(const ProcessReading& r) { return processKey(r.pid, r.startTicks); }

}  // namespace

NetTrailAttribution::NetTrailAttribution(std::vector<std::string> commands, std::vector<std::string> markers,
                                         Readers readers)
    : commands_(commands.begin(), commands.end()), markers_(std::move(markers)), readers_(std::move(readers)) {}

// The name is tested first, so a listed command needs no argument read. Unreadable arguments give
// `unknown`, not `other`, because session() must not keep a "no session" answer that rests on
// them.
NetTrailAttribution::Kind NetTrailAttribution::classify(const ProcessReading& reading) const {
    if (commands_.count(reading.name)) return Kind::agent;
    if (!isInterpreter(reading.name)) return Kind::other;
    std::optional<std::string> arguments = readers_.arguments(reading.pid);
    if (!arguments) return Kind::unknown;
    for (const std::string& marker : markers_)
        if (arguments->find(marker) != std::string::npos) return Kind::agent;
    return Kind::other;
}

// A "node" process whose arguments contain "@openai/codex" becomes "codex". When no text matches,
// or the arguments can't be read this time, the process name serves as the id.
std::string NetTrailAttribution::agentId(const ProcessReading& agent) const {
    if (commands_.count(agent.name)) return agent.name;
    std::string arguments = readers_.arguments(agent.pid).value_or("");
    for (const auto& [text, id] : displayIds)
        if (arguments.find(text) != std::string::npos) return std::string(id);
    return agent.name;
}

std::optional<std::string> NetTrailAttribution::folderOf(const ProcessReading& agent) {
    std::string key = keyOf(agent);
    {
        std::lock_guard guard(lock_);
        auto found = folders_.find(key);
        if (found != folders_.end()) return found->second;
    }
    std::optional<std::string> folder = readers_.folder(agent.pid);
    std::lock_guard guard(lock_);
    // A missing folder is kept too, so the reader is not asked again for this incarnation until
    // the maps are emptied.
    folders_[key] = folder;
    return folder;
}

std::optional<NetTrailSession> NetTrailAttribution::session(std::int32_t pid, bool count) {
    if (pid <= 0) return std::nullopt;
    if (count) {
        std::lock_guard guard(lock_);
        asked_ += 1;
    }
    // Read even when an answer is cached, since the key needs the start ticks.
    std::optional<ProcessReading> own = readers_.basic(pid);
    if (!own) {
        if (count) {
            std::lock_guard guard(lock_);
            unknownChain_ += 1;
        }
        return std::nullopt;
    }
    const std::string key = keyOf(*own);
    {
        std::lock_guard guard(lock_);
        auto found = cache_.find(key);
        // The stored value may itself be none, meaning a finished walk found no agent.
        if (found != cache_.end()) return found->second;
    }

    std::vector<ProcessReading> chain{*own};
    std::unordered_set<std::int32_t> visited{pid};
    bool complete = true;
    for (;;) {
        std::int32_t parent = chain.back().ppid;
        // Parents 0 and 1 end the walk, as does a pid already seen, which would otherwise loop.
        // Stopping here still counts as a complete walk.
        if (parent < 2 || chain.size() >= chainLimit || visited.count(parent)) break;
        std::optional<ProcessReading> reading = readers_.basic(parent);
        if (!reading) {
            // An agent may sit above the unreadable parent, so a negative result is not final.
            complete = false;
            break;
        }
        visited.insert(parent);
        chain.push_back(std::move(*reading));
    }

    std::vector<Kind> kinds;
    for (const ProcessReading& reading : chain) {
        kinds.push_back(classify(reading));
        if (kinds.back() == Kind::unknown) complete = false;
    }
    std::optional<NetTrailSession> answer;
    // Runs from the farthest ancestor down, so an agent started by another agent belongs to the
    // outer one's session. For three processes the unsigned index visits 2, 1, 0 without wrapping.
    for (std::size_t i = chain.size(); i-- > 0;) {
        if (kinds[i] != Kind::agent) continue;
        const ProcessReading& agent = chain[i];
        answer = NetTrailSession{agentId(agent), agent.pid, agent.startTicks, folderOf(agent), std::nullopt,
                                 std::nullopt};
        break;
    }

    // A found agent is kept even from a broken chain; "none" is kept only after a complete walk,
    // so a passing read failure is tried again next time.
    if (answer || complete) {
        std::lock_guard guard(lock_);
        cache_[key] = answer;
        // The answer just stored is dropped as well, but the local copy is still returned.
        if (cache_.size() > cacheLimit) {
            cache_.clear();
            // The folders go with the answers, so neither grows without end.
            folders_.clear();
        }
    }
    return answer;
}

std::int64_t NetTrailAttribution::asked() const { return counters().first; }
std::int64_t NetTrailAttribution::unknownChain() const { return counters().second; }

std::pair<std::int64_t, std::int64_t> NetTrailAttribution::counters() const {
    std::lock_guard guard(lock_);
    return {asked_, unknownChain_};
}
