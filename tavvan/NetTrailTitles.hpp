#pragma once
// Which Claude Code conversation an AI session of the network trail is, and its title:
// the newest transcript ("*.jsonl" by modification time; on equal times the one listed
// first) in the session's project folder under ~/.claude/projects, its file name without
// the extension as the conversation's id, and the title read from that one file (its custom
// title, else its last prompt on one line of at most 60 characters, else "Claude Code").
// Each session is looked up once and the answer kept for the collector's life, also when
// nothing was found.
//
// Not safe for concurrent use: the collector asks on its one queue.

#include "VantorCore/NetTrail/NetTrailSession.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

class NetTrailTitles {
public:
    // `home`: the user's home folder; none when it is not known.
    explicit NetTrailTitles(std::optional<std::filesystem::path> home);

    // The session with `transcript` and `title` from its conversation; sessions of other
    // agents than "claude", or without a folder, unchanged.
    NetTrailSession withTranscript(NetTrailSession session);

private:
    using Found = std::pair<std::optional<std::string>, std::optional<std::string>>;  // id, title
    Found lookUp(const std::string& folder) const;

    std::optional<std::filesystem::path> root_;
    std::unordered_map<std::string, Found> found_;  // by session key
};
