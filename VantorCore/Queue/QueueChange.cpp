// The locked read-modify-write of queue.json and the history append that runs inside it.

#include "VantorCore/Queue/JobQueue.hpp"

#include "Platform/FileLock.hpp"
#include "Platform/Files.hpp"
#include "VantorCore/Store/Documents.hpp"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <string_view>
#include <thread>
#include <unordered_set>

namespace JobQueue {

namespace {

// How often, and how far apart, opening the lock file is tried before a change gives up.
constexpr int lockAttempts = 10;
constexpr auto lockRetryPause = std::chrono::milliseconds(50);

// The change this thread is making, so that a change started from inside it works on
// the same list instead of waiting for a lock this thread already holds.
struct ActiveChange {
    fs::path dataDirectory;
    std::vector<QueueTicket>* tickets = nullptr;
    std::vector<QueueRecord> records;  // history to append before the lock is let go
    Date recordsNow{};
};
thread_local ActiveChange* active = nullptr;

Files::FileLock takeLock(const fs::path& dataDirectory) {
    std::string last;
    for (int attempt = 0; attempt < lockAttempts; ++attempt) {
        try {
            return Files::FileLock::acquire(lockURL(dataDirectory));
        } catch (const Files::FileError& error) {
            last = error.what();
        }
        std::this_thread::sleep_for(lockRetryPause);
    }
    throw QueueError("the queue cannot be changed: " + last);
}

// The ticket list for a change. What is there but is not a list of tickets at all (a
// file that does not decode, or something that cannot be read as one: a folder, a pipe,
// a file far too large) is set aside first, so what it holds is not lost when the new
// list replaces it.
std::vector<QueueTicket> readForChange(const fs::path& dataDirectory) {
    const fs::path file = queueURL(dataDirectory);
    std::optional<std::string> text = Files::read(file);
    if (!text && !Files::exists(file)) return {};
    if (text) {
        if (std::optional<std::vector<QueueTicket>> tickets = decodeTickets(*text)) return std::move(*tickets);
    }
    VantorStore::setAside(file);
    return {};
}

// The ticket list is replaced whole, atomically, but not synced: every ticket stands for a
// holder process that is running, and the crash a sync would guard against ends them all,
// so whatever list the file held then is swept as gone by the next change. A sync at each
// change, under the lock, cost more than everything else a change does, and every holder
// waiting for the lock paid it again.
bool writeTickets(const fs::path& dataDirectory, const std::vector<QueueTicket>& tickets) {
    std::optional<std::string> bytes = Json::toJson(tickets, Json::Form::queue);
    if (!bytes) return false;
    return Files::replaceUnsynced(queueURL(dataDirectory), *bytes);
}

enum class Sync { yes, no };

template <class T> bool writeList(const fs::path& file, const std::vector<T>& list, Sync sync = Sync::yes) {
    std::optional<std::string> bytes = Json::toJson(list, Json::Form::queue);
    if (!bytes) return false;
    return sync == Sync::yes ? Files::writeAtomically(file, *bytes) : Files::replaceUnsynced(file, *bytes);
}

// Writes the history files with `records` added; the caller holds the queue lock.
void writeHistory(const fs::path& dataDirectory, std::vector<QueueRecord> records, Date now) {
    if (records.empty()) return;
    std::stable_sort(records.begin(), records.end(),
                     [](const QueueRecord& a, const QueueRecord& b) { return a.ended > b.ended; });
    std::vector<QueueRecord> kept = history(now, dataDirectory);
    // A ticket already in the history is not added again: the unsynced ticket list can come
    // back older after a crash, with a ticket in it that was finished and recorded before.
    // The new records are few and the kept ones many: the kept are looked at once each.
    {
        std::unordered_set<std::string_view> adding;
        if (records.size() > 8)
            for (const QueueRecord& record : records) adding.insert(record.id);
        std::unordered_set<std::string> recorded;
        for (const QueueRecord& old : kept) {
            const bool added = records.size() > 8 ? adding.count(old.id) > 0
                                                  : std::any_of(records.begin(), records.end(),
                                                                [&](const QueueRecord& r) { return r.id == old.id; });
            if (added) recorded.insert(old.id);
        }
        if (!recorded.empty()) std::erase_if(records, [&](const QueueRecord& r) { return recorded.count(r.id) > 0; });
    }
    if (records.empty()) return;
    std::vector<QueueRecord> week = std::move(records);
    week.reserve(week.size() + kept.size());
    std::move(kept.begin(), kept.end(), std::back_inserter(week));
    if (week.size() > 1000) week.resize(1000);
    writeList(weekHistoryURL(dataDirectory), week);

    // The two-day file is the week file's newest part, made again from it at each append:
    // the week file is the one kept through a crash, and the reading of the history finds
    // every record of the two-day file there.
    std::vector<QueueRecord> recent;
    for (const QueueRecord& record : week) {
        if (recent.size() == 100) break;
        if (Clock::secondsBetween(record.ended, now) < 172'800.0) recent.push_back(record);
    }
    writeList(historyURL(dataDirectory), recent, Sync::no);
}

bool runChange(const std::function<void(std::vector<QueueTicket>&)>& body) {
    const fs::path dataDirectory = directory();
    if (active != nullptr && active->dataDirectory == dataDirectory) {
        body(*active->tickets);
        return true;
    }
    Files::createDirectories(dataDirectory, 0700);
    // Declared before the lock, so that the list is given back after the lock is let go:
    // a waiting holder does not wait for it.
    std::vector<QueueTicket> tickets;
    Files::FileLock lock = takeLock(dataDirectory);
    tickets = readForChange(dataDirectory);

    ActiveChange change{dataDirectory, &tickets, {}, {}};
    ActiveChange* outer = active;
    active = &change;
    try {
        body(tickets);
    } catch (...) {
        active = outer;
        throw;
    }
    active = outer;

    bool written = writeTickets(dataDirectory, tickets);
    writeHistory(dataDirectory, std::move(change.records), change.recordsNow);
    return written;
}

}  // namespace

void change(const std::function<void(std::vector<QueueTicket>&)>& body) { runChange(body); }

bool changeKept(const std::function<void(std::vector<QueueTicket>&)>& body) { return runChange(body); }

void appendHistory(std::vector<QueueRecord> records, Date now) {
    if (records.empty()) return;
    const fs::path dataDirectory = directory();
    if (active != nullptr && active->dataDirectory == dataDirectory) {
        for (QueueRecord& record : records) active->records.push_back(std::move(record));
        active->recordsNow = now;
        return;
    }
    Files::createDirectories(dataDirectory, 0700);
    Files::FileLock lock = takeLock(dataDirectory);
    writeHistory(dataDirectory, std::move(records), now);
}

std::vector<QueueRecord> history(Date now) { return history(now, directory()); }

std::vector<QueueRecord> history(Date now, const fs::path& dataDirectory) {
    auto read = [](const fs::path& file) {
        std::optional<std::string> text = Files::read(file);
        if (!text) return std::vector<QueueRecord>{};
        return Json::fromJson<std::vector<QueueRecord>>(*text, Json::Form::queue).value_or(std::vector<QueueRecord>{});
    };
    std::vector<QueueRecord> joined = read(weekHistoryURL(dataDirectory));
    std::vector<QueueRecord> recent = read(historyURL(dataDirectory));
    {
        std::unordered_set<std::string_view> inWeek;
        inWeek.reserve(joined.size());
        for (const QueueRecord& record : joined) inWeek.insert(record.id);
        std::vector<QueueRecord> onlyRecent;
        for (QueueRecord& record : recent) {
            if (!inWeek.count(record.id)) onlyRecent.push_back(std::move(record));
        }
        std::move(onlyRecent.begin(), onlyRecent.end(), std::back_inserter(joined));
    }
    std::erase_if(joined, [&](const QueueRecord& r) { return !(Clock::secondsBetween(r.ended, now) < 604'800.0); });
    // The files are written newest first, so the joined list mostly is already.
    auto newerFirst = [](const QueueRecord& a, const QueueRecord& b) { return a.ended > b.ended; };
    if (!std::is_sorted(joined.begin(), joined.end(), newerFirst)) std::stable_sort(joined.begin(), joined.end(), newerFirst);
    return joined;
}

std::vector<RunnerOffer> loadRunners(Date now) { return loadRunners(now, directory()); }

std::vector<RunnerOffer> loadRunners(Date, const fs::path& dataDirectory) {
    std::optional<std::string> text = Files::read(runnersURL(dataDirectory));
    if (!text) return {};
    return Json::fromJson<std::vector<RunnerOffer>>(*text, Json::Form::queue).value_or(std::vector<RunnerOffer>{});
}

void saveRunners(const std::vector<RunnerOffer>& offers) { saveRunners(offers, directory()); }

void saveRunners(const std::vector<RunnerOffer>& offers, const fs::path& dataDirectory) {
    Files::createDirectories(dataDirectory, 0700);
    writeList(runnersURL(dataDirectory), offers);
}

}  // namespace JobQueue
