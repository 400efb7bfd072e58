#pragma once
// One AI agent session as the network trail attributes connections to it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

struct NetTrailSession {
    std::string agent;  // "claude", "codex", …
    std::int32_t pid = 0;
    std::uint64_t started = 0;  // the agent process's start stamp
    std::optional<std::string> folder;
    std::optional<std::string> title;
    std::optional<std::string> transcript;

    // "agent-pid-started": the session's key in a day and in alerts.
    std::string key() const;
    // The folder's last component; none without a folder or when that component is empty.
    std::optional<std::string> project() const;
    std::string agentName() const { return agentName(agent); }
    static std::string agentName(const std::string& agent);

    friend bool operator==(const NetTrailSession&, const NetTrailSession&) = default;
    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("agent", self.agent)("pid", self.pid)("started", self.started)("folder", self.folder)("title", self.title)(
            "transcript", self.transcript);
    }
};

template <> struct std::hash<NetTrailSession> {
    std::size_t operator()(const NetTrailSession& s) const noexcept {
        std::size_t h = std::hash<std::string>{}(s.agent);
        auto mix = [&h](std::size_t v) { h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2); };
        mix(std::hash<std::int32_t>{}(s.pid));
        mix(std::hash<std::uint64_t>{}(s.started));
        for (const auto* text : {&s.folder, &s.title, &s.transcript})
            mix(*text ? std::hash<std::string>{}(**text) : 0x51ED270B27AB3B5Bull);
        return h;
    }
};
