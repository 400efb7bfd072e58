/*
 * Keeps the connector's state as JSON files in the remote folder, which is opened afresh for each
 * read or write, so nothing is cached between calls. Single records go through readRecord and
 * writeRecord, where a file that is missing, unreadable or undecodable reads as nothing. The
 * grants take a stricter way: grantsIn tells a missing file from an unreadable or damaged one, and
 * changeGrants holds its locks around the whole read, change and write. The connect window and the
 * pending approval are judged against the clock when read, so an expired one may still be on disk.
 */
#include "TermCore/Connector/ClaudeRemote.hpp"

#include "LinkCore/RemoteFolder.hpp"
#include "LinkCore/RemoteIdentity.hpp"
#include "Platform/Paths.hpp"
#include "RemoteCore/LinkLog.hpp"
#include "VantorCore/Json/JsonCoding.hpp"
#include "VantorCore/Json/JsonValue.hpp"
#include "VantorCore/Store/ActionLog.hpp"
#include "VantorCore/Text/Graphemes.hpp"
#include "VantorCore/Text/Utf8.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <mutex>
#include <sys/stat.h>
#include <unicode/uchar.h>

namespace ClaudeRemote {

using RemoteIdentity::RemoteFolder;

namespace {

constexpr const char* settingsFile = "claude-remote.json";
constexpr const char* grantsFile = "claude-grants.json";
// Taken by changeGrants around its whole read, change and write. loadGrants reads the list without
// it.
constexpr const char* grantsLock = "claude-grants.lock";
constexpr const char* connectFile = "claude-connect.json";
constexpr const char* approvalFile = "claude-approval.json";
constexpr const char* answerFile = "claude-approval-answer.json";
constexpr const char* outcomeFile = "claude-outcome.json";

// Readers and removeFile pass false and writers pass true, so looking at the state does not ask
// for the folder to be made.
std::optional<RemoteFolder> openFolder(bool create) { return RemoteFolder::open(RemoteIdentity::folder(), create); }

// The file's bytes; nothing when it is missing or cannot be read.
std::optional<std::string> readBytes(const std::string& name) {
    std::optional<RemoteFolder> folder = openFolder(false);
    if (!folder) return std::nullopt;
    // The reason is dropped, since single records treat missing and unreadable alike. grantsIn
    // needs the difference and reads the folder itself.
    int error = 0;
    return folder->read(name, error);
}

// The bounds are checked on the raw bytes, before the decoder sees them. Every failure gives
// nothing, and the caller picks the fallback, as loadSettings does with a default Settings.
template <class T> std::optional<T> readRecord(const std::string& name) {
    std::optional<std::string> bytes = readBytes(name);
    if (!bytes || !Json::withinWireBounds(*bytes)) return std::nullopt;
    return Json::fromJson<T>(*bytes, Json::Form::wire);
}

// Best effort: when the value cannot be encoded or the folder cannot be opened, the file stays as
// it was and the caller is not told.
template <class T> void writeRecord(const std::string& name, const T& value) {
    std::optional<std::string> text = Json::toJson(value, Json::Form::wire);
    std::optional<RemoteFolder> folder = openFolder(true);
    if (text && folder) folder->replace(name, *text);
}

// An absent value is stored as an absent file, which readRecord gives back as nothing, so both
// directions agree.
template <class T> void writeOrRemove(const std::string& name, const std::optional<T>& value) {
    if (value) writeRecord(name, *value);
    else removeFile(name);
}

// One limit for the list and its copies, so a damaged list that could be read can also be compared
// with a copy of it. 64 << 20 is 67,108,864.
constexpr std::uint64_t grantsLimit = 64 << 20;

// A grants file that is there but does not decode.
struct DamagedGrants : ConnectorError {
    using ConnectorError::ConnectorError;
};

// Keeps a copy of the damaged grants `bytes` as "claude-grants.json.bad-<the file's time>"
// (".1", ".2", … for other bytes of the same second), once however often it is met; the
// file itself stays, so every reader in every process keeps failing until a new list is
// written. The copy's name, or nothing when none could be made.
std::optional<std::string> keepDamagedCopy(const RemoteFolder& folder, const std::string& bytes) {
    struct stat st {};
    // The file's own time names the copy, so the same damaged file leads to the same name at each
    // meeting. When the status cannot be read the name ends in ".bad-0".
    const long long written = ::lstat((folder.path() / grantsFile).c_str(), &st) == 0 ? static_cast<long long>(st.st_mtime) : 0;
    const std::string stem = std::string(grantsFile) + ".bad-" + std::to_string(written);
    int n = 0;
    // `n` picks the name and `tries` bounds the loop. A name held by other bytes moves `n` on:
    // with a file time of 500 and ".bad-500" taken, ".bad-500.1" is next. A name made by another
    // reader meanwhile keeps `n` and only uses up a try.
    for (int tries = 0; tries < 1000 && n < 1000; ++tries) {
        const std::string copy = n == 0 ? stem : stem + "." + std::to_string(n);
        int error = 0;
        if (std::optional<std::string> kept = folder.read(copy, error, grantsLimit)) {
            // Kept at an earlier meeting: no second copy and no second log line.
            if (*kept == bytes) return copy;
            ++n;
            continue;
        }
        // Only ENOENT means that the name is free. A copy that is there but cannot be read cannot
        // be compared, so it is passed over.
        if (error != ENOENT) {
            ++n;
            continue;
        }
        const RemoteFolder::Created made = folder.createOnce(copy, bytes);
        if (made == RemoteFolder::Created::failed) return std::nullopt;
        if (made == RemoteFolder::Created::exists) continue;  // made meanwhile by another reader: compared again
        // Only the reader that made the copy gets here, so a damaged list is reported when its
        // copy is made and not at each failing call.
        const std::string why = "the connector's grants do not decode; a copy is kept as " + copy +
                                " and calls fail until a sign-in or a revoke writes a new list";
        VantorStore::log(VantorStore::Action{Clock::now(), "vantor", "document_set_aside", 0, grantsFile, why});
        Remote::linkLog((folder.path() / grantsFile).string() + ": " + why);
        return copy;
    }
    return std::nullopt;
}

// The grants of an open folder; nothing when there is no file. A file that does not decode
// throws DamagedGrants, a copy of it kept.
std::optional<std::vector<Grant>> grantsIn(const RemoteFolder& folder) {
    int error = 0;
    std::optional<std::string> bytes = folder.read(grantsFile, error, grantsLimit);
    if (!bytes) {
        // Only a file that is not there counts as an empty start. Were other read errors treated
        // the same, changeGrants would write a list of one change over grants it could not read.
        if (error == ENOENT) return std::nullopt;
        throw ConnectorError("the connector's grants cannot be read: " + std::string(std::strerror(error)));
    }
    std::optional<std::vector<Grant>> grants;
    // Bytes outside the bounds leave `grants` empty and so count as damaged, just like bytes that
    // do not decode.
    if (Json::withinWireBounds(*bytes)) grants = Json::fromJson<std::vector<Grant>>(*bytes, Json::Form::wire);
    if (!grants) {
        // The copy is made before the throw, because a caller with WhenDamaged::replace goes on to
        // overwrite the file.
        const std::optional<std::string> copy = keepDamagedCopy(folder, *bytes);
        throw DamagedGrants("the connector's grants do not decode" + (copy ? "; a copy is kept as " + *copy : std::string()));
    }
    return grants;
}

// One change of the grants file under both locks; the list is written back whole. A
// damaged file is replaced by the list of this change alone when `damaged` says so;
// otherwise the change fails and the file stays as it is.
template <class Result>
Result changeGrants(const std::function<Result(std::vector<Grant>&)>& change, WhenDamaged damaged = WhenDamaged::keep) {
    static std::mutex processLock;
    std::lock_guard<std::mutex> held(processLock);
    std::optional<RemoteFolder> folder = openFolder(true);
    if (!folder) throw ConnectorError("the remote folder cannot be opened");
    // Must be held before the list is read and until it is replaced. Otherwise two processes could
    // start from the same list, and the later write would drop the earlier change.
    std::optional<RemoteFolder::Lock> fileLock = folder->lock(std::nullopt, grantsLock);
    if (!fileLock) throw ConnectorError("the connector's grants lock cannot be taken");
    std::vector<Grant> grants;
    try {
        grants = grantsIn(*folder).value_or(std::vector<Grant>{});
    } catch (const DamagedGrants&) {
        // With WhenDamaged::replace `grants` is still empty here, as the throw came before the
        // assignment. An unreadable file throws a plain ConnectorError, which is not caught, so it
        // fails under either setting.
        if (damaged == WhenDamaged::keep) throw;
    }
    // The change works on the list in memory, so an exception from it leaves the file untouched.
    // Its result reaches the caller only once the list has been written.
    Result result = change(grants);
    std::optional<std::string> text = Json::toJson(grants, Json::Form::wire);
    if (!text || !folder->replace(grantsFile, *text)) throw ConnectorError("the connector's grants cannot be written");
    return result;
}

}  // namespace

// Goes through the text one decoded character at a time. Control characters such as line breaks
// and format characters such as zero-width joiners and direction marks are dropped, so "a\nb"
// gives "ab". Ill-formed bytes become U+FFFD, which keeps the result valid UTF-8.
std::string withoutControls(std::string_view text) {
    std::string out;
    while (!text.empty()) {
        Utf8::Decoded d = Utf8::decodeFirst(text);
        const auto type = static_cast<UCharCategory>(u_charType(static_cast<UChar32>(d.value)));
        if (type != U_CONTROL_CHAR && type != U_FORMAT_CHAR) {
            if (d.wellFormed) out.append(text.substr(0, d.length));
            else out += "\xEF\xBF\xBD";
        }
        text.remove_prefix(d.length);
    }
    return out;
}


void jsonEncode(Json::Writer& w, const Settings& s) {
    w.beginObject();
    w.key("enabled");
    w.boolean(s.enabled);
    w.key("folders");
    // Writes the folders in force, not whether they were set. Saving therefore fixes the defaults
    // of that moment: without a Projects folder an empty list is stored, and a Projects folder
    // made later is not picked up.
    Json::encode(w, s.allowedFolders());
    w.key("writeFiles");
    w.boolean(s.writeFiles);
    w.key("commands");
    w.boolean(s.commands);
    w.key("ownerSessions");
    w.boolean(s.ownerSessions);
    if (s.name) {
        w.key("name");
        w.text(*s.name);
    }
    w.endObject();
}

// A key that is missing or null leaves the field as `s` had it, so a file with only some of the
// keys keeps the defaults for the rest.
void jsonDecode(const Json::Value& v, Settings& s) {
    if (!v.isObject()) throw Json::JsonError("expected an object");
    auto flag = [&](std::string_view key, bool& out) {
        if (std::optional<Json::Value> m = v.member(key); m && !m->isNull()) out = m->asBool();
    };
    flag("enabled", s.enabled);
    flag("writeFiles", s.writeFiles);
    flag("commands", s.commands);
    flag("ownerSessions", s.ownerSessions);
    if (std::optional<Json::Value> m = v.member("folders"); m && !m->isNull()) {
        std::vector<std::string> folders;
        Json::decode(*m, folders);
        // An empty list is still a list that was set: allowedFolders then returns no folders and
        // does not fall back to the defaults.
        s.folders = std::move(folders);
    }
    if (std::optional<Json::Value> m = v.member("name"); m && !m->isNull()) s.name = m->asText();
}

std::vector<std::string> Settings::allowedFolders() const { return folders ? *folders : defaultFolders(); }

std::vector<std::string> defaultFolders() {
    const std::filesystem::path projects = Paths::home() / "Projects";
    struct stat st {};
    // lstat looks at the name itself, so a link called Projects counts even when it leads nowhere.
    if (::lstat(projects.c_str(), &st) == 0) return {projects.string()};
    return {};
}

Settings loadSettings() { return readRecord<Settings>(settingsFile).value_or(Settings{}); }

void saveSettings(const Settings& settings) { writeRecord(settingsFile, settings); }

// A folder that does not open or a file that is not there gives an empty list. A file that cannot
// be read or decoded throws, so trouble with the file is not taken for an absence of grants.
std::vector<Grant> loadGrants() {
    std::optional<RemoteFolder> folder = openFolder(false);
    if (!folder) return {};
    return grantsIn(*folder).value_or(std::vector<Grant>{});
}

// The list is fresh from the disk and belongs to this call, so the grant can be moved out of it,
// and changing the result stores nothing.
std::optional<Grant> grant(const std::string& id) {
    for (Grant& g : loadGrants())
        if (g.id == id) return std::move(g);
    return std::nullopt;
}

// May write over a damaged list, which ends the failing of later calls. The id is not compared
// with those present and must be new: grant and recordCall stop at the first match.
void addGrant(const std::string& id, const Approval& approval) {
    changeGrants<bool>(
        [&](std::vector<Grant>& grants) {
            grants.push_back(Grant{id, approval.client, approval.redirect, RemoteIdentity::now(), std::nullopt,
                                   std::nullopt, 0, {}});
            return true;
        },
        WhenDamaged::replace);
}

// An unknown id is no error, and the list is still written back. On a damaged list
// WhenDamaged::replace writes an empty one, which drops every grant and not just this one.
void revokeGrant(const std::string& id, WhenDamaged damaged) {
    changeGrants<bool>(
        [&](std::vector<Grant>& grants) {
            std::erase_if(grants, [&](const Grant& g) { return g.id == id; });
            return true;
        },
        damaged);
}

// The client's name comes from the same locked pass as the counters, so no second read is needed.
// For an id that is not in the list, such as one revoked meanwhile, nothing is counted and a fixed
// name is returned.
std::string recordCall(const std::string& grantID, const std::string& tool, Date at) {
    return changeGrants<std::string>([&](std::vector<Grant>& grants) -> std::string {
        for (Grant& g : grants) {
            if (g.id != grantID) continue;
            g.lastCall = at;
            g.lastTool = tool;
            ++g.calls;
            return g.client;
        }
        return "Claude";
    });
}

void addSession(const std::string& grantID, const std::string& session) {
    changeGrants<bool>([&](std::vector<Grant>& grants) {
        for (Grant& g : grants) {
            if (g.id != grantID) continue;
            g.sessions.push_back(session);
            // Drops from the front, where the oldest sessions are. With a limit of 3, adding d to
            // a, b, c leaves b, c, d.
            if (g.sessions.size() > sessionLimit)
                g.sessions.erase(g.sessions.begin(), g.sessions.end() - static_cast<std::ptrdiff_t>(sessionLimit));
            break;
        }
        return true;
    });
}

// The end itself is already outside the window: it must be strictly later than now.
std::optional<Date> connectWindowEnd() {
    std::optional<Date> end = readRecord<Date>(connectFile);
    if (end && *end > RemoteIdentity::now()) return end;
    return std::nullopt;
}

void setConnectWindowEnd(std::optional<Date> end) { writeOrRemove(connectFile, end); }

Approval approvalFor(const std::string& id, const std::optional<std::string>& client,
                     const std::optional<std::string>& redirect, Date created) {
    // Controls are removed before the clipping, so they do not use up the 60. An absent client
    // gets the fixed name below, while one made only of control characters ends up with an empty
    // name.
    std::string name = Text::clipped(withoutControls(client.value_or("")), 60, "");
    if (!client) name = "Claude";
    return Approval{id, std::move(name), Text::clipped(withoutControls(redirect.value_or("")), 120, ""), created};
}

std::optional<Approval> pendingApproval() {
    std::optional<Approval> approval = readRecord<Approval>(approvalFile);
    // An approval exactly `approvalSeconds` old still counts; an older one reads as if there were
    // none.
    if (approval && RemoteIdentity::now() - approval->created <= std::chrono::seconds(approvalSeconds)) return approval;
    return std::nullopt;
}

void setPendingApproval(const std::optional<Approval>& approval) { writeOrRemove(approvalFile, approval); }

// Only the digits of the code are stored, so "123 456" and "123-456" both become "123456".
void answerApproval(const std::string& id, bool allow, const std::string& code) {
    std::string digits;
    for (char c : code)
        if (c >= '0' && c <= '9') digits += c;
    writeRecord(answerFile, Answer{id, allow, digits});
    // An outcome left from an earlier answer would otherwise be read as the outcome of this one.
    removeFile(outcomeFile);
}

std::optional<Answer> readAnswer() { return readRecord<Answer>(answerFile); }
std::optional<Outcome> readOutcome() { return readRecord<Outcome>(outcomeFile); }
void writeOutcome(const std::optional<Outcome>& outcome) { writeOrRemove(outcomeFile, outcome); }

void removeFile(const std::string& name) {
    if (std::optional<RemoteFolder> folder = openFolder(false)) folder->remove(name);
}

}  // namespace ClaudeRemote
