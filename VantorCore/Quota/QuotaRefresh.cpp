/*
 * Serves quota readings from a JSON document in the store folder and asks a provider again only
 * when its last attempt is too old. refreshIfStale checks the cache without a lock first; if
 * something is due, it takes a file lock, reads the document afresh and replaces the due entries
 * one by one. The clock, the tool runner and the tool lookup come in through Sources. An attempt
 * without a reading leaves no entry in the document, so its time is kept in a process-wide table
 * behind a mutex.
 */
#include "Platform/FileLock.hpp"
#include "Platform/Paths.hpp"
#include "VantorCore/Quota/AIQuotaHistory.hpp"
#include "VantorCore/Quota/AIQuotaReader.hpp"
#include "VantorCore/Store/Documents.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"

#include <algorithm>

namespace AIQuotaReader {

namespace {

// Position in the known providers; any other id comes after them.
int rank(const std::string& id) {
    const std::vector<std::string>& known = AIQuota::knownProviders();
    const auto found = std::find(known.begin(), known.end(), id);
    // Sorts after the known ids as long as that list has at most 99 entries.
    return found == known.end() ? 99 : static_cast<int>(found - known.begin());
}

// A triedAt in the document wins over the table; nullopt means no attempt is on record, which
// staleIDs treats as due.
std::optional<Date> lastAttempt(const std::vector<AIQuota::Provider>& providers, const std::string& id) {
    for (const AIQuota::Provider& provider : providers)
        if (provider.id == id) {
            if (provider.triedAt) return provider.triedAt;
            break;
        }
    Absent& table = absent();
    std::lock_guard<std::mutex> held(table.lock);
    const auto found = table.at.find(id);
    if (found == table.at.end()) return std::nullopt;
    return found->second;
}

}  // namespace

const Sources& Sources::live() {
    static const Sources sources{
        [](const std::string& path, const std::vector<std::string>& arguments, double timeout) {
            return runTool(path, arguments, timeout);
        },
        [](const std::string& name) { return findTool(name); },
        Paths::home() / ".codex/sessions",
        [] { return Clock::now(); },
    };
    return sources;
}

// Lives as long as the process, so attempts noted here are forgotten when it ends.
Absent& absent() {
    static Absent table;
    return table;
}

fs::path url(const fs::path& store) { return store / "quota.json"; }
fs::path historyURL(const fs::path& store) { return store / "quota-history.json"; }
fs::path lockURL(const fs::path& store) { return store / "quota.lock"; }
fs::path runFolder(const fs::path& store) { return store / "quota-run"; }
fs::path url() { return url(VantorStore::directory()); }

AIQuota load() { return load(VantorStore::directory()); }

AIQuota load(const fs::path& store) { return VantorStore::readDocument<AIQuota>(url(store)).value_or(AIQuota{}); }

std::vector<std::string> staleIDs(const std::vector<AIQuota::Provider>& providers,
                                  const std::vector<std::string>& only, double maxAge, const Sources& sources) {
    std::vector<std::string> due;
    for (const std::string& id : only) {
        const std::optional<Date> tried = lastAttempt(providers, id);
        // With maxAge 300, an id tried 299 seconds ago is left alone and one tried exactly 300
        // seconds ago is due.
        if (!tried || Clock::secondsBetween(*tried, sources.now()) >= maxAge) due.push_back(id);
    }
    return due;
}

AIQuota refreshIfStale(double maxAge, const std::vector<std::string>& only, const Sources& sources) {
    return refreshIfStale(maxAge, only, sources, VantorStore::directory());
}

AIQuota refreshIfStale(double maxAge, const std::vector<std::string>& only, const Sources& sources,
                       const fs::path& store) {
    AIQuota cached = load(store);
    if (staleIDs(cached.providers, only, maxAge, sources).empty()) return cached;
    // The lock file is created inside this folder, so the folder has to come first.
    VantorStore::ensureDirectory(store);
    std::optional<Files::FileLock> held;
    try {
        held = Files::FileLock::tryAcquire(lockURL(store));
    } catch (const Files::FileError&) {
        return load(store);  // no lock file to be had: the cache is the answer
    }
    if (!held) return load(store);  // another refresh is at work

    // Another process may have written since the first load, so staleness is judged again on this
    // copy; ids refreshed meanwhile drop out.
    const AIQuota old = VantorStore::readDocumentForChange<AIQuota>(url(store)).value_or(AIQuota{});
    AIQuota working = old;
    for (const std::string& id : staleIDs(old.providers, only, maxAge, sources)) {
        std::optional<AIQuota::Provider> previous;
        // Copied, because the erase below destroys the entry that found points to.
        if (const AIQuota::Provider* found = working[id]) previous = *found;
        std::optional<AIQuota::Provider> reading = read(id, previous ? &*previous : nullptr, sources);
        std::erase_if(working.providers, [&](const AIQuota::Provider& provider) { return provider.id == id; });
        if (reading) {
            working.providers.push_back(*reading);
            AIQuotaHistory::record(*reading, sources.now(), historyURL(store));
        }
        Absent& table = absent();
        // Taken only after the read has finished, so a slow tool does not block other users of the
        // table.
        std::lock_guard<std::mutex> guard(table.lock);
        if (reading) table.at.erase(id);
        else table.at[id] = sources.now();
    }
    // Unknown ids share one rank, and the stable sort keeps their order.
    std::stable_sort(working.providers.begin(), working.providers.end(),
                     [](const AIQuota::Provider& a, const AIQuota::Provider& b) { return rank(a.id) < rank(b.id); });
    if (!(working == old)) writeJSON(working, url(store));
    return working;
}

}  // namespace AIQuotaReader
