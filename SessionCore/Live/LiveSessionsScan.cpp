// Scanning the transcript folders for live sessions and turning each into its item.

#include "SessionCore/Live/LiveSessions.hpp"
#include "VantorCore/Text/Graphemes.hpp"
#include "VantorCore/Text/Trimmed.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <dirent.h>
#include <exception>
#include <memory>
#include <set>
#include <thread>
#include <sys/stat.h>

namespace liveSessionsScanFile {
namespace {

struct DirClose {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

// The names in a folder in the order the system lists them, without "." and ".."; nothing
// when it cannot be listed.
std::optional<std::vector<std::string>> listed(const std::filesystem::path& folder) {
    const std::unique_ptr<DIR, DirClose> dir(::opendir(folder.c_str()));
    if (!dir) return std::nullopt;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    return names;
}

std::optional<Date> modificationOf(const std::filesystem::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return std::nullopt;
    return Date(std::chrono::duration_cast<Date::duration>(std::chrono::seconds(st.st_mtim.tv_sec) +
                                                          std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The prompt on one line: its words joined by single spaces, the first characters kept.
std::string promptLine(std::string_view prompt) {
    std::string line;
    std::size_t at = 0;
    while (at < prompt.size()) {
        while (at < prompt.size() && isSpace(prompt[at])) ++at;
        const std::size_t start = at;
        while (at < prompt.size() && !isSpace(prompt[at])) ++at;
        if (at == start) break;
        if (!line.empty()) line += ' ';
        line.append(prompt.substr(start, at - start));
    }
    return Text::clipped(line, LiveSessions::promptCharacters, "");
}

bool blank(std::string_view text) { return Text::trimmedWhiteSpace(text).empty(); }

LiveProgressItem itemOf(const std::filesystem::path& transcript, const LiveSessions::Parsed& record,
                        const LiveSessions::Activity& activity, LiveProgressState state, Date modified) {
    LiveSessions::Plan plan = record.plan;
    if (plan.items.empty())
        for (const LiveSessions::Task& task : record.tasks) plan.items.push_back({task.text, task.status});
    const auto current = plan.current();

    LiveProgressItem item;
    item.id = transcript.stem().string();
    const std::string prompt = record.prompt ? promptLine(*record.prompt) : std::string();
    if (record.title && !blank(*record.title)) {
        item.title = *record.title;
    } else if (!prompt.empty()) {
        item.title = prompt;
    } else {
        item.title = "Claude Code";
    }
    item.state = state;
    if (!plan.items.empty()) {
        item.steps = static_cast<std::int64_t>(plan.items.size());
        item.step = current ? current->first : *item.steps;
    }
    if (activity.kind == LiveSessions::Activity::Kind::waiting && activity.question) {
        item.text = *activity.question;
    } else if (current) {
        item.text = current->second;
    }
    item.since = modified;
    item.kind = "claude";
    return item;
}

struct Live {
    std::string project;
    std::filesystem::path transcript;
    Date modified;
};

// work(0) … work(count - 1), their results in that order, run side by side on up to three
// threads (fewer with fewer processors). A cold scan reads every live transcript whole,
// tens of megabytes each; one after another, each waits for the others' reading. More
// threads gain little on a busy machine and cost processor time in the kernel's copying.
constexpr unsigned readers = 3;

template <class Work>
auto eachAtOnce(std::size_t count, const Work& work) {
    std::vector<decltype(work(std::size_t{}))> results(count);
    std::atomic<std::size_t> next{0};
    std::mutex failedLock;
    std::exception_ptr failed;
    const auto worker = [&] {
        for (std::size_t i = next++; i < count; i = next++) {
            try {
                results[i] = work(i);
            } catch (...) {
                const std::lock_guard<std::mutex> hold(failedLock);
                if (!failed) failed = std::current_exception();
            }
        }
    };
    {
        const std::size_t threads = std::clamp<std::size_t>(std::min(std::thread::hardware_concurrency(), readers), 1, std::max<std::size_t>(count, 1));
        std::vector<std::jthread> helpers;
        for (std::size_t t = 1; t < threads; ++t) helpers.emplace_back(worker);
        worker();
    }
    if (failed) std::rethrow_exception(failed);
    return results;
}

}  // namespace
}  // namespace liveSessionsScanFile

LiveSessions::LiveSessions(std::filesystem::path root) : now([] { return Clock::now(); }), root_(std::move(root)) {}

std::vector<LiveSessions::Pair> LiveSessions::scan() {
    using namespace liveSessionsScanFile;
    const Date date = now();
    std::vector<Pair> pairs;
    const std::optional<std::vector<std::string>> projects = listed(root_);
    if (!projects) return pairs;
    std::set<std::string> seen;
    std::vector<Live> live;
    for (const std::string& project : *projects) {
        const std::filesystem::path folder = root_ / project;
        const std::optional<std::vector<std::string>> children = listed(folder);
        if (!children) continue;
        for (const std::string& child : *children) {
            const std::filesystem::path transcript = folder / child;
            if (transcript.extension() != ".jsonl") continue;
            const std::optional<Date> modified = modificationOf(transcript);
            if (!modified || Clock::secondsBetween(*modified, date) >= liveSeconds) continue;
            seen.insert(transcript.string());
            live.push_back({project, transcript, *modified});
        }
    }
    std::vector<std::optional<LiveProgressItem>> items =
        eachAtOnce(live.size(), [&](std::size_t i) { return parse(live[i].transcript, live[i].modified, date); });
    for (std::size_t i = 0; i < live.size(); ++i)
        if (items[i]) pairs.emplace_back(live[i].project, std::move(*items[i]));
    const std::lock_guard<std::mutex> hold(lock_);
    std::erase_if(parsed_, [&](const auto& entry) { return !seen.contains(entry.first); });
    return pairs;
}

std::vector<LiveProgressItem> LiveSessions::items() {
    std::vector<LiveProgressItem> found;
    for (Pair& pair : scan()) found.push_back(std::move(pair.second));
    return found;
}

std::vector<LiveProgressItem> LiveSessions::items(const std::vector<QuilloTerminal>& terminals) {
    return merge(scan(), terminals);
}

std::optional<LiveProgressItem> LiveSessions::parse(const std::filesystem::path& transcript, Date modified, Date date) {
    using namespace liveSessionsScanFile;
    std::shared_ptr<Kept> kept;
    {
        const std::lock_guard<std::mutex> hold(lock_);
        std::shared_ptr<Kept>& slot = parsed_[transcript.string()];
        if (!slot) slot = std::make_shared<Kept>();
        kept = slot;
    }
    Parsed record;
    {
        const std::lock_guard<std::mutex> hold(kept->lock);
        readNew(transcript, kept->record);
        record = kept->record;
    }
    const std::vector<Entry> entries = recentEntries(transcript);
    bool onlyNoise = true;
    for (const Entry& entry : entries) onlyNoise = onlyNoise && isNoise(entry);
    if (onlyNoise) return std::nullopt;
    const Activity activity = LiveSessions::activity(entries);
    const double age = Clock::secondsBetween(modified, date);
    LiveProgressState state = LiveProgressState::working;
    switch (activity.kind) {
    case Activity::Kind::working:
        if (age >= workingSeconds) return std::nullopt;
        state = LiveProgressState::working;
        break;
    case Activity::Kind::done:
        if (age > doneSeconds) return std::nullopt;
        state = LiveProgressState::done;
        break;
    case Activity::Kind::waiting: state = LiveProgressState::waiting; break;
    }
    return itemOf(transcript, record, activity, state, modified);
}
