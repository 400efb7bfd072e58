/*
 * Turns a fixed table of cache folders into a list of sizes. measure expands each table path
 * against the home folder, drops the folders that do not exist, runs du for each remaining one on
 * its own thread, then joins the threads and sorts. The threads share the entry list without a
 * lock, which works only because the list no longer grows once the first thread starts.
 */
#include "VantorCore/Actions/DiskReport.hpp"

#include "Platform/Paths.hpp"
#include "VantorCore/Actions/FolderSize.hpp"

#include <algorithm>
#include <limits>
#include <system_error>
#include <thread>

namespace DiskReport {

namespace {

constexpr const char* lateNote = " (size not measured in time)";

// Every "~" of `path` replaced with the home folder (without a trailing "/", so the
// root as home gives "/.cache", not "//.cache").
std::string expanded(const std::string& path, const fs::path& home) {
    std::string base = home.string();
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    if (base == "/") base.clear();
    std::string out;
    for (char c : path) {
        if (c == '~') out += base; else out += c;
    }
    return out;
}

// KiB to bytes; nothing when the product does not fit.
std::optional<std::int64_t> bytesOf(std::optional<std::int64_t> kib) {
    // The division rounds down to 9007199254740991 KiB: that many times 1024 still fits, one more
    // would overflow the signed product.
    constexpr std::int64_t limit = std::numeric_limits<std::int64_t>::max() / 1024;
    if (!kib || *kib > limit || *kib < -limit) return std::nullopt;
    return *kib * 1024;
}

}  // namespace

const std::vector<Folder>& folders() {
    // "~/.cache" also contains the Homebrew, pip and huggingface folders listed after it, so their
    // room counts in both entries and the sizes must not be added up.
    static const std::vector<Folder> table = {
        {"~/Library/Developer/Xcode/DerivedData", "Xcode build products; rebuilt on next build"},
        {"~/Library/Developer/CoreSimulator/Devices",
         "simulator devices; `xcrun simctl delete unavailable` removes stale ones"},
        {"~/Library/Developer/CoreSimulator/Caches", "simulator caches; regenerated"},
        {"~/Library/Developer/Xcode/iOS DeviceSupport", "device symbols; re-downloaded when a device connects"},
        {"~/Library/Developer/Xcode/watchOS DeviceSupport", "device symbols; re-downloaded when a device connects"},
        {"~/Library/Developer/Xcode/Archives", "app archives; keep the ones of released builds"},
        {"~/.cache", "app caches; mostly regenerated"},
        {"~/.cache/Homebrew", "Homebrew downloads; `brew cleanup`"},
        {"~/.local/share/pnpm/store", "pnpm store; `pnpm store prune`"},
        {"~/.npm/_cacache", "npm cache; `npm cache clean --force`"},
        {"~/.cache/pip", "pip cache; `pip cache purge`"},
        {"~/.cache/huggingface", "downloaded models; re-downloaded on use"},
        {"~/.ollama/models", "Ollama models; `ollama rm <model>`"},
        {"~/.local/share/Trash", "Trash; emptying it is the owner's decision"},
    };
    return table;
}

std::vector<Entry> measure(double timeout) { return measure(timeout, Paths::home(), duProgram); }

std::vector<Entry> measure(double timeout, const fs::path& home, const std::string& duProgram) {
    std::vector<Entry> entries;
    for (const Folder& folder : folders()) {
        std::string path = expanded(folder.path, home);
        std::error_code ec;
        // An error while looking, such as a parent folder that may not be searched, goes into `ec`
        // and leaves the folder out instead of throwing.
        if (fs::exists(path, ec)) entries.push_back({path, std::nullopt, folder.note});
    }

    // One thread per folder, each writing only its own entry; a thread that cannot be
    // made measures on this one.
    auto measureOne = [&](Entry& entry) {
        entry.bytes = bytesOf(folderSizeWithDu(entry.path, timeout, duProgram));
        if (!entry.bytes) entry.note += lateNote;
    };
    std::vector<std::thread> workers;
    // Reserved so that emplace_back does not reallocate while threads run: an exception leaving
    // the loop would destroy joinable threads, which ends the program.
    workers.reserve(entries.size());
    for (Entry& entry : entries) {
        try {
            workers.emplace_back(measureOne, std::ref(entry));
        } catch (const std::system_error&) {
            measureOne(entry);
        }
    }
    // Joining has to come before the sort, which moves the entries the threads write to.
    for (std::thread& worker : workers) worker.join();

    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.bytes.value_or(0) > b.bytes.value_or(0); });
    return entries;
}

}  // namespace DiskReport
