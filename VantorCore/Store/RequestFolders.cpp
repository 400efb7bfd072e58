/*
 * Ties the two request queues, the phone's answers and the user-folder marker to files under the
 * data directory. Queue objects are rebuilt at each call, so a call looks the directory up anew.
 * Both kinds of request move from pending to done, but a finished scan leaves its result text
 * there, not a record. The phone's answers share one list file, which adding and taking change
 * under the same lock file.
 */
#include "VantorCore/Store/RequestFolders.hpp"

#include "Platform/FileLock.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"
#include "VantorCore/Text/Utf8.hpp"

#include <algorithm>
#include <chrono>

namespace VantorStore {

namespace {

RequestQueue suggestions() { return RequestQueue::named("suggestions"); }
RequestQueue scans() { return RequestQueue::named("scans"); }

const char* markerName = "cleanup-user-folders";

// A name beside the file: "remote-answers.json" gives "remote-answers.json.lock", since += joins
// text without a separator. The lock cannot be on the list itself, because takeRemoteAnswers
// deletes that file.
fs::path lockFileFor(const fs::path& file) {
    fs::path lock = file;
    lock += ".lock";
    return lock;
}

// Signed: negative when `later` is in fact the earlier of the two, so an answer dated ahead of the
// reference time counts as young.
double answerSeconds(Date earlier, Date later) {
    return std::chrono::duration<double>(later - earlier).count();
}

}  // namespace

fs::path pendingDir() { return suggestions().pending(); }
fs::path doneDir() { return suggestions().done(); }
void addSuggestion(const QuitSuggestion& s) { suggestions().add(s); }
std::vector<QuitSuggestion> pendingSuggestions() { return suggestions().listPending<QuitSuggestion>(); }
void resolve(const QuitSuggestion& s) { suggestions().resolve(s); }
std::optional<QuitSuggestion> suggestion(std::string_view id) { return suggestions().find<QuitSuggestion>(id); }

void addScan(const ScanRequest& request) { scans().add(request); }
std::vector<ScanRequest> pendingScans() { return scans().listPending<ScanRequest>(); }
void finishScan(std::string_view id, std::string_view json) { finishScan(scans(), id, json); }
std::optional<std::string> scanResult(std::string_view id) { return scanResult(scans(), id); }

void finishScan(const RequestQueue& queue, std::string_view id, std::string_view json) {
    auto doneAt = queue.doneFile(id);
    if (!doneAt) return;
    // Written before the pending file goes, so a stop between the two steps leaves the request in
    // both folders, not in neither.
    writeDocumentBytes(*doneAt, std::string(json));
    // doneFile and pendingFile refuse the same ids, so this one holds a path once doneAt does.
    Files::remove(*queue.pendingFile(id));
}

std::optional<std::string> scanResult(const RequestQueue& queue, std::string_view id) {
    // The bytes are passed on as text and not decoded as JSON; no result yet gives nullopt.
    auto doneAt = queue.doneFile(id);
    if (!doneAt) return std::nullopt;
    auto bytes = Files::read(*doneAt);
    if (!bytes) return std::nullopt;
    return Utf8::repaired(*bytes);
}

fs::path remoteAnswersURL() { return suggestions().root / "remote-answers.json"; }

void addRemoteAnswer(const RemoteAnswer& answer, const fs::path& file) {
    try {
        // The session host adds and the application takes in another process: the lock
        // file orders the two, so an answer added between a read and a delete is not lost.
        Files::FileLock lock = Files::FileLock::acquire(lockFileFor(file));
        std::vector<RemoteAnswer> answers;
        if (auto bytes = Files::read(file)) {
            if (auto decoded = Json::fromJson<std::vector<RemoteAnswer>>(*bytes, Json::Form::store)) {
                answers = std::move(*decoded);
            } else {
                // The list starts empty after this, and writeJSON below writes it to the same
                // path.
                setAside(file);
            }
        } else if (Files::exists(file)) {
            setAside(file);  // something that cannot be read as the list is kept too
        }
        std::erase_if(answers, [&](const RemoteAnswer& a) {
            // With a lifetime of 120 an answer aged 119.9 seconds stays and one aged exactly 120
            // goes. Matching needs both id and bundlePath, so answers about other items of the
            // same suggestion are kept.
            return !(answerSeconds(a.at, answer.at) < remoteAnswerLifetime) ||
                   (a.id == answer.id && a.bundlePath == answer.bundlePath);
        });
        answers.push_back(answer);
        writeJSON(answers, file);
    } catch (const Files::FileError&) {
        // Without the lock file nothing can be written there either.
    }
}

std::vector<RemoteAnswer> takeRemoteAnswers(Date now, const fs::path& file) {
    try {
        Files::FileLock lock = Files::FileLock::acquire(lockFileFor(file));
        if (!Files::exists(file)) return {};
        // A list that does not decode counts as empty, and the file is still deleted below.
        std::vector<RemoteAnswer> answers =
            readDocument<std::vector<RemoteAnswer>>(file).value_or(std::vector<RemoteAnswer>{});
        Files::remove(file);
        // Checked again here because adding drops old answers only when a new one arrives: an
        // answer given at second 0 and taken at second 130 would otherwise still be returned.
        std::erase_if(answers, [&](const RemoteAnswer& a) {
            return !(answerSeconds(a.at, now) < remoteAnswerLifetime);
        });
        return answers;
    } catch (const Files::FileError&) {
        // A FileError from any step hands out nothing, even when answers had already been read.
        return {};
    }
}

bool scanUserFolders() { return scanUserFolders(directory()); }
void setScanUserFolders(bool allowed) { setScanUserFolders(directory(), allowed); }

bool scanUserFolders(const fs::path& dataDirectory) { return Files::exists(dataDirectory / markerName); }

void setScanUserFolders(const fs::path& dataDirectory, bool allowed) {
    if (allowed) {
        // Only the file's presence is tested; the date written into it is not read back here.
        writeJSON(Clock::now(), dataDirectory / markerName);
    } else {
        Files::remove(dataDirectory / markerName);
    }
}

}  // namespace VantorStore
