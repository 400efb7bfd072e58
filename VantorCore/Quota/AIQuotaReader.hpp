#pragma once
// Keeps the cached quota, "quota.json" in the data directory, current: decides per
// provider whether a reading is due, reads the due ones (claude and agy by running their
// tools, Codex from its session logs), merges, writes the file and records the history.
// Processes exclude each other with a non-blocking lock on "quota.lock"; the loser
// answers from the cache at once.

#include "Platform/Clock.hpp"
#include "VantorCore/Quota/AIQuota.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace AIQuotaReader {

namespace fs = std::filesystem;

// What a tool run gave: its exit status and all it wrote to standard output.
struct RunOutput {
    std::int32_t status = 0;
    std::string output;
};

// How the reader reaches the tools, Codex's logs and the clock. Every closure may be
// called from any thread.
struct Sources {
    // Runs a program (full path, arguments, limit in seconds); nothing when it could not
    // be started or did not finish within the limit.
    std::function<std::optional<RunOutput>(const std::string&, const std::vector<std::string>&, double)> run;
    // The full path of a tool, or nothing.
    std::function<std::optional<std::string>(const std::string&)> find;
    fs::path codexSessions;
    std::function<Date()> now;

    // runTool, findTool, ~/.codex/sessions and the system clock; made on first use.
    static const Sources& live();
};

// When a reading of each provider last gave nothing at all, for this process only.
struct Absent {
    std::mutex lock;
    std::map<std::string, Date> at;
};
Absent& absent();

// The longest a tool gets to answer.
inline constexpr double toolSeconds = 40;

// "quota.json", "quota-history.json", "quota.lock" and "quota-run" in `store`.
fs::path url(const fs::path& store);
fs::path historyURL(const fs::path& store);
fs::path lockURL(const fs::path& store);
fs::path runFolder(const fs::path& store);
// The same in the data directory.
fs::path url();

// The cached quota; no providers when the file is missing, unreadable or undecodable.
AIQuota load();
AIQuota load(const fs::path& store);

// Reads the providers of `only` (in that order) whose last attempt is `maxAge` seconds
// old or more, updates the files and returns every provider of the file. Blocks while
// the tools run. Never throws.
AIQuota refreshIfStale(double maxAge, const std::vector<std::string>& only, const Sources& sources);
AIQuota refreshIfStale(double maxAge, const std::vector<std::string>& only, const Sources& sources,
                       const fs::path& store);

// The ids of `only` that are due, in its order.
std::vector<std::string> staleIDs(const std::vector<AIQuota::Provider>& providers,
                                  const std::vector<std::string>& only, double maxAge, const Sources& sources);

// One new reading of provider `id`; nothing when the tool or the logs are not there and
// the provider was never read.
std::optional<AIQuota::Provider> read(const std::string& id, const AIQuota::Provider* previous,
                                      const Sources& sources);

// The tool `name` in the installers' folders, then on PATH.
std::optional<std::string> findTool(const std::string& name);

// Runs a tool in the store's "quota-run" folder with its own folder first on its PATH,
// without the ANTHROPIC_ variables, stdin at end of file, stderr discarded. Nothing when
// it could not be started or did not end within `timeoutSeconds`; whatever it started is
// gone when this returns.
std::optional<RunOutput> runTool(const std::string& path, const std::vector<std::string>& arguments,
                                 double timeoutSeconds);
std::optional<RunOutput> runTool(const std::string& path, const std::vector<std::string>& arguments,
                                 double timeoutSeconds, const fs::path& workingFolder, const fs::path& home);

// Codex's newest rate limits in `sessions` (year/month/day folders of JSON-lines logs).
struct CodexFound {
    std::vector<AIQuota::Window> windows;
    Date at;
};
std::optional<CodexFound> codexReading(const fs::path& sessions);

// The entries of `folder` without hidden ones, by name in descending order; empty when
// it cannot be listed.
std::vector<fs::path> listFolder(const fs::path& folder);

}  // namespace AIQuotaReader
