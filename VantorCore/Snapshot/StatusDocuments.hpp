#pragma once
// The store's documents about the latest sample: status.json, lineage.json, and whether
// the menu-bar application is running.

#include "Platform/Clock.hpp"
#include "VantorCore/Snapshot/VantorSnapshot.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace VantorStore {

namespace fs = std::filesystem;

// Process key to the pid of the AI agent that process belongs to.
using Lineage = std::map<std::string, std::int32_t>;

fs::path statusFile();
fs::path lineageFile();

// Writes the snapshot as status.json, replaced atomically but not synced to the disk (it is
// rewritten every tick). It holds full command lines, so the file is 0600.
void saveStatus(const VantorSnapshot& snapshot);
void saveStatus(const VantorSnapshot& snapshot, const fs::path& file);

// The stored snapshot when now minus its metrics' timestamp is at most `maxAge`
// seconds (a snapshot dated in the future counts as fresh); nothing when the file is
// missing, undecodable or older.
std::optional<VantorSnapshot> cachedStatus(double maxAge);
std::optional<VantorSnapshot> cachedStatus(double maxAge, const fs::path& file, Date now);

// An empty table is not written while no lineage.json exists; otherwise the table
// replaces the file ("{}" clears an older table).
void saveLineage(const Lineage& lineage);
void saveLineage(const Lineage& lineage, const fs::path& file);
// The stored table; empty when missing or undecodable.
Lineage loadLineage();
Lineage loadLineage(const fs::path& file);

// True when status.json is at most 20 seconds old, or the application runs on the
// folder that holds it (appProcessRunning).
bool appIsRunning();
bool appIsRunning(const fs::path& file, Date now, const fs::path& procRoot);
// True when a process of this user named "Tavrin Kelvane" (or "Tavrin Vantor") works on
// `dataDirectory` (by default this process's), as the environment it started with says;
// an application on another data directory sees nothing of this one. For a caller that
// has just written status.json itself, whose freshness then tells nothing.
bool appProcessRunning();
bool appProcessRunning(const fs::path& procRoot, const fs::path& dataDirectory);

}  // namespace VantorStore
