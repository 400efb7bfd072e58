#pragma once
// The action log "actions.jsonl": one store-form JSON object per line, appended by every
// process with one write each, never rewritten.

#include "VantorCore/Store/Action.hpp"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace VantorStore {

namespace fs = std::filesystem;

// actions.jsonl in the data directory.
fs::path actionsFile();

// Appends one action to the data directory's log; failures are silent.
void log(const Action& action);
// Appends one action as one line to `file`, creating its folder (0700) and the file
// (0644) when missing. The line goes out in a single write on a descriptor opened for
// appending, so lines of concurrent writers never mix. After a short write the fragment
// is ended with a line feed, which makes it one bad line that readers skip.
void appendAction(const fs::path& file, const Action& action);

// The actions decoded from at most the last `bytes` bytes of the log, newest first. A
// first line cut by the budget and lines that do not decode are skipped.
std::vector<Action> tailActions(std::uint64_t bytes);
std::vector<Action> tailActions(const fs::path& file, std::uint64_t bytes);

// The actions of the last `count` lines of the log, newest first; undecodable lines
// among them are skipped, so fewer may come back. A log that is not valid UTF-8 as a
// whole, or cannot be read, gives nothing.
std::vector<Action> recentActions(int count);
std::vector<Action> recentActions(const fs::path& file, int count);

// The actions of the last `count` lines of the log, newest first, read from its end: as
// much as those lines take, whatever the log's length. Lines among them that are not
// UTF-8 or do not decode are skipped; what stands before them is never read. For a valid
// log the same list as recentActions; for views that reload it every few seconds.
std::vector<Action> newestActions(int count);
std::vector<Action> newestActions(const fs::path& file, int count);

}  // namespace VantorStore
