/*
 * Keeps a live list of terminals by reading line-delimited JSON from a local socket on its own
 * thread. The reader connects, splits what arrives into lines and turns each into a full
 * replacement or a single event on the raw entries. Those are converted to terminals, compared
 * with what was published before, and only differences reach the callbacks. The published list,
 * the flags and the descriptor are shared with callers under one lock, while the raw entries
 * belong to the reader alone. Callbacks and time settings have to be in place before the thread
 * starts.
 */
#include "SessionCore/Quillo/QuilloSource.hpp"

#include "Platform/Paths.hpp"
#include "Platform/UnixSocket.hpp"
#include "VantorCore/Json/BoundedParse.hpp"
#include "VantorCore/Quillo/QuilloDisplay.hpp"
#include "VantorCore/Text/Trimmed.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

using nlohmann::json;

namespace quilloSourceFile {
namespace {

constexpr std::string_view greeting = R"({"id":1,"jsonrpc":"2.0","method":"hello","params":{"generation":1}})"
                                      "\n";
// handleLine() recognises the first full list by this id 2, so the two must change together. The
// line feed ends the request.
constexpr std::string_view subscription = R"({"id":2,"jsonrpc":"2.0","method":"events.subscribe","params":{}})"
                                          "\n";
constexpr double connectSeconds = 5.0;
constexpr std::size_t readBytes = 65536;

// Gives null for a value that is not an object, so lookups can be chained without checking each
// level. The pointer leads into `object` and lives no longer than it does.
const json* member(const json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

const std::string* text(const json& object, std::string_view key) {
    const json* value = member(object, key);
    return value != nullptr && value->is_string() ? value->get_ptr<const std::string*>() : nullptr;
}

bool blank(std::string_view value) { return Text::trimmedWhiteSpace(value).empty(); }

const std::string* nonBlank(const json& object, std::string_view key) {
    const std::string* value = text(object, key);
    return value != nullptr && !blank(*value) ? value : nullptr;
}

// The shared empty object outlives the call, so callers can hold the reference and look up members
// without a null check.
const json& objectOrEmpty(const json& parent, std::string_view key) {
    static const json empty = json::object();
    const json* value = member(parent, key);
    return value != nullptr && value->is_object() ? *value : empty;
}

std::optional<std::int64_t> whole(const json* value) {
    if (value == nullptr || !value->is_number()) return std::nullopt;
    const double number = value->get<double>();
    // 9e18 lies just below the largest 64-bit signed value, about 9.22e18, so both conversions
    // that follow stay in range. A fraction is cut off: 80.7 becomes 80.
    if (!std::isfinite(number) || std::fabs(number) > 9e18) return std::nullopt;
    return value->is_number_integer() ? value->get<std::int64_t>() : static_cast<std::int64_t>(number);
}

// The vantor label written out as text: a text as it is, a number in decimal.
bool startedByUs(const json& entry) {
    const json* labels = member(entry, "labels");
    if (labels == nullptr || !labels->is_object()) return false;
    const json* vantor = member(*labels, "vantor");
    if (vantor == nullptr) return false;
    if (vantor->is_string()) return vantor->get<std::string>() == "1";
    // Compared as written, so the number 1 matches while 1.0, written "1.0", and true do not.
    return vantor->is_number() && vantor->dump() == "1";
}

std::string agentOf(const json& entry, const json& status, const json& foreground) {
    // The order is the precedence: what the status reports, then the template, then the foreground
    // program. Blank texts are skipped, and only then is the command line used.
    for (const std::string* candidate : {nonBlank(status, "app"), nonBlank(entry, "template"), nonBlank(foreground, "name")})
        if (candidate != nullptr) return *candidate;
    const json* argv = member(entry, "argv");
    if (argv != nullptr && argv->is_array() && !argv->empty() && (*argv)[0].is_string()) {
        bool allText = true;
        for (const json& word : *argv) allText = allText && word.is_string();
        if (allText) {
            const std::string& first = (*argv)[0].get_ref<const std::string&>();
            // Trailing slashes go first so that the name after the last slash is not empty:
            // "/usr/bin/codex/" gives "codex". A lone "/" stays as it is.
            std::string_view last = first;
            while (last.size() > 1 && last.back() == '/') last.remove_suffix(1);
            const std::size_t slash = last.rfind('/');
            if (slash != std::string_view::npos && last.size() > 1) last = last.substr(slash + 1);
            return std::string(last);
        }
    }
    return "?";
}

bool sendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a connection closed by the other end into an error return; without it
        // SIGPIPE could end the whole process. A send may take only part of the bytes, so the loop
        // goes on with the rest.
        const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

}  // namespace
}  // namespace quilloSourceFile

struct QuilloSource::Entries {
    // Holds every entry with an address, including those that are no longer live: a later
    // "restarted" event needs the old entry to build on.
    std::map<std::string, json> raw;
    // The terminal of each entry that yields one.
    std::map<std::string, QuilloTerminal> records;
};

QuilloSource::QuilloSource(std::filesystem::path path) : path_(std::move(path)), entries_(std::make_unique<Entries>()) {}

QuilloSource::~QuilloSource() {
    // The join waits for the reader to leave, so the object must not be destroyed from within
    // onChange or onBlocked, which run on that very thread.
    stop();
    if (thread_.joinable()) thread_.join();
}

std::filesystem::path QuilloSource::defaultSocketPath() { return defaultSocketPath(Paths::home()); }

std::filesystem::path QuilloSource::defaultSocketPath(const std::filesystem::path& home) {
    return home / ".local/state/quillo-core/default/default.sock";
}

std::optional<QuilloTerminal> QuilloSource::terminalFrom(const json& entry) {
    using namespace quilloSourceFile;
    const std::string* address = text(entry, "address");
    if (address == nullptr) return std::nullopt;
    // An entry without a state counts as live; any state other than the text "live" yields no
    // terminal.
    if (const json* state = member(entry, "state"); state != nullptr && !(state->is_string() && *state == "live"))
        return std::nullopt;
    const json& status = objectOrEmpty(entry, "status");
    const json& foreground = objectOrEmpty(entry, "foreground");
    QuilloTerminal terminal;
    terminal.address = *address;
    if (const std::string* name = text(entry, "name")) terminal.name = *name;
    terminal.agent = agentOf(entry, status, foreground);
    if (const std::string* state = text(status, "state")) terminal.state = *state;
    if (const std::string* kind = text(status, "kind")) terminal.kind = *kind;
    // A blank message falls through to the title, which is taken even when it is blank itself.
    if (const std::string* msg = nonBlank(status, "msg")) {
        terminal.msg = *msg;
    } else if (const std::string* title = text(status, "title")) {
        terminal.msg = *title;
    }
    // The folder of the foreground program wins over the entry's own.
    if (const std::string* cwd = nonBlank(foreground, "cwd")) {
        terminal.cwd = *cwd;
    } else if (const std::string* own = nonBlank(entry, "cwd")) {
        terminal.cwd = *own;
    }
    if (const json* ms = member(entry, "status_ms"); ms != nullptr && ms->is_number()) {
        // The member is in milliseconds: 1500 becomes 1.5 seconds. A value outside the limit below
        // leaves `since` as it was.
        const double seconds = ms->get<double>() / 1000;
        if (std::isfinite(seconds) && std::fabs(seconds) < 9e9) terminal.since = Clock::fromSecondsSince1970(seconds);
    }
    terminal.vantor = startedByUs(entry);
    if (const auto pid = whole(member(entry, "pid")); pid && *pid > 0)
        terminal.pid = static_cast<std::int32_t>(static_cast<std::uint32_t>(*pid));
    // A number such as 3000000000 passes the check above but leaves the 32-bit cast as
    // -1294967296, and is dropped here.
    if (terminal.pid && *terminal.pid <= 0) terminal.pid.reset();
    terminal.cols = whole(member(entry, "cols"));
    terminal.rows = whole(member(entry, "rows"));
    return terminal;
}

void QuilloSource::start() {
    const std::lock_guard<std::mutex> hold(lock_);
    // started_ stays set after stop(), which is what rules out a second thread. running_ must be
    // true before the thread exists, or the reader would leave at its first check.
    if (running_ || started_) return;
    running_ = true;
    started_ = true;
    thread_ = std::thread([this] {
        ::pthread_setname_np(::pthread_self(), "quillo.source");
        runReader();
    });
}

void QuilloSource::stop() {
    const std::lock_guard<std::mutex> hold(lock_);
    running_ = false;
    // Shutdown wakes a blocked read but leaves the descriptor open, because the reader alone
    // closes it. While a connect is under way fd_ is still -1 and nothing is interrupted; the
    // reader then notices the stop once the connect returns.
    if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
    wake_.notify_all();
}

std::vector<QuilloTerminal> QuilloSource::terminals() const {
    const std::lock_guard<std::mutex> hold(lock_);
    return current_;
}

std::optional<QuilloTerminal> QuilloSource::stillBlocked(const QuilloTerminal& terminal) const {
    const std::lock_guard<std::mutex> hold(lock_);
    for (const QuilloTerminal& now : current_) {
        if (now.address != terminal.address) continue;
        // Comparing `since` tells a new wait from the old one: a terminal that was answered and
        // then blocked again with the same kind has another start time and does not match.
        if (now.state == std::optional<std::string>("blocked") && now.kind == terminal.kind && now.since == terminal.since)
            return now;
        return std::nullopt;
    }
    return std::nullopt;
}

std::vector<QuilloTerminal> QuilloSource::readOnce(const std::filesystem::path& socketPath, double timeout) {
    std::error_code error;
    if (!std::filesystem::exists(socketPath, error)) return {};
    // These are declared before `source` so that they are destroyed after it: its destructor joins
    // the reader, whose callback uses all three.
    std::mutex signalLock;
    std::condition_variable signalled;
    bool told = false;
    QuilloSource source(socketPath);
    source.onChange = [&](const std::vector<QuilloTerminal>&) {
        const std::lock_guard<std::mutex> hold(signalLock);
        told = true;
        signalled.notify_all();
    };
    source.start();
    bool inTime = false;
    {
        std::unique_lock<std::mutex> hold(signalLock);
        // The flag covers a callback that came before this wait began, whose notification would
        // otherwise be lost. An empty first list also triggers the callback, so having no
        // terminals does not use up the whole timeout.
        inTime = signalled.wait_for(hold, std::chrono::duration<double>(std::max(0.0, timeout)), [&] { return told; });
    }
    std::vector<QuilloTerminal> list = inTime ? source.terminals() : std::vector<QuilloTerminal>{};
    source.stop();
    return list;
}

void QuilloSource::runReader() {
    using namespace quilloSourceFile;
    for (;;) {
        {
            const std::lock_guard<std::mutex> hold(lock_);
            if (!running_) return;
        }
        std::error_code error;
        if (std::filesystem::exists(path_, error)) {
            int fd = -1;
            try {
                fd = UnixSocket::connectTo(path_, connectSeconds, receiveTimeout);
            } catch (const UnixSocket::SocketError&) {
                // A socket path the kernel does not take, or nobody listening: not running.
            }
            // A peer that cannot be identified is treated like one of another user: the connection
            // is closed before anything is sent, and the next attempt follows after the pause.
            const auto peer = fd >= 0 ? UnixSocket::peerOf(fd) : std::nullopt;
            if (fd >= 0 && (!peer || peer->uid != ::geteuid())) {
                ::close(fd);
                fd = -1;
            }
            if (fd >= 0) {
                {
                    // Checking running_ and storing fd_ under one lock leaves no gap: stop() is
                    // either seen here or finds the descriptor to shut down.
                    const std::lock_guard<std::mutex> hold(lock_);
                    if (!running_) {
                        ::close(fd);
                        return;
                    }
                    fd_ = fd;
                }
                runSession(fd);
                {
                    // Cleared before the close, so stop() cannot shut down a descriptor number
                    // that the system has meanwhile given to something else.
                    const std::lock_guard<std::mutex> hold(lock_);
                    fd_ = -1;
                }
                ::close(fd);
                entries_->raw.clear();
                entries_->records.clear();
                // A source stopped by its owner tells nothing more.
                {
                    const std::lock_guard<std::mutex> hold(lock_);
                    if (!running_) return;
                }
                publishAll(false);
            }
        }
        if (!pause()) return;
    }
}

bool QuilloSource::pause() {
    std::unique_lock<std::mutex> hold(lock_);
    // The condition catches a stop() made before the wait began and ignores spurious wake-ups.
    wake_.wait_for(hold, std::chrono::duration<double>(retry), [&] { return !running_; });
    return running_;
}

void QuilloSource::runSession(int fd) {
    using namespace quilloSourceFile;
    if (!sendAll(fd, greeting) || !sendAll(fd, subscription)) return;
    std::string buffer;
    std::vector<char> area(readBytes);
    for (;;) {
        {
            const std::lock_guard<std::mutex> hold(lock_);
            if (!running_) return;
        }
        const ssize_t got = ::recv(fd, area.data(), area.size(), 0);
        if (got < 0 && errno == EINTR) continue;
        // Zero means the other end closed; a negative result here includes the receive timeout.
        // Either way the return leaves closing and reconnecting to runReader().
        if (got <= 0) return;
        buffer.append(area.data(), static_cast<std::size_t>(got));
        std::size_t start = 0;
        // One read may hold several lines or only part of one. With "A\nB\nC" in the buffer, A and
        // B are handled, four bytes are erased and C waits for its line feed.
        for (std::size_t end; (end = buffer.find('\n', start)) != std::string::npos; start = end + 1)
            if (!handleLine(std::string_view(buffer).substr(start, end - start))) return;
        buffer.erase(0, start);
        // Only the unfinished rest is measured, after the complete lines are gone, so a long
        // session is not limited in total.
        if (buffer.size() > longestLine) return;
    }
}

bool QuilloSource::handleLine(std::string_view line) {
    using namespace quilloSourceFile;
    if (line.empty()) return true;
    const json message = Json::parsedOrDiscarded(line, Json::wireBounds);
    // A line that cannot be parsed is skipped, while the mere presence of an "error" member ends
    // the session, whatever its value.
    if (!message.is_object()) return true;
    if (member(message, "error") != nullptr) return false;
    const json* id = member(message, "id");
    if (id != nullptr && id->is_number_integer()) {
        if (*id != 2) return true;
        const json& result = objectOrEmpty(message, "result");
        const json* list = member(result, "terminals");
        if (list == nullptr || !list->is_array()) return false;
        // The whole list is checked before anything is replaced, so a malformed one ends the
        // session without putting a partial list in place.
        for (const json& element : *list)
            if (!element.is_object()) return false;
        replaceAll(*list);
        return true;
    }
    const std::string* method = text(message, "method");
    if (method == nullptr) return true;
    if (*method == "event") {
        applyEvent(objectOrEmpty(message, "params"));
    } else if (*method == "missed") {
        // This message carries a full list like the first reply, and it replaces all that is known
        // instead of being merged.
        const json* list = member(objectOrEmpty(message, "params"), "terminals");
        if (list == nullptr || !list->is_array()) return false;
        for (const json& element : *list)
            if (!element.is_object()) return false;
        replaceAll(*list);
    }
    return true;
}

void QuilloSource::replaceAll(const json& list) {
    using namespace quilloSourceFile;
    entries_->raw.clear();
    entries_->records.clear();
    for (const json& element : list) {
        const std::string* address = text(element, "address");
        // When an address occurs twice, the later element wins. Elements without an address are
        // left out.
        if (address != nullptr) entries_->raw[*address] = element;
    }
    for (const auto& [address, entry] : entries_->raw)
        if (auto terminal = terminalFrom(entry)) entries_->records.emplace(address, std::move(*terminal));
    publishAll(true);
}

void QuilloSource::applyEvent(const json& params) {
    using namespace quilloSourceFile;
    const std::string* type = text(params, "type");
    const std::string* address = text(params, "terminal");
    if (type == nullptr || address == nullptr) return;
    const json& data = objectOrEmpty(params, "data");
    auto& raw = entries_->raw;
    const auto found = raw.find(*address);
    // Merges top-level members only, each replacing the old value whole. "state" is normally held
    // back because terminalFrom() drops any entry whose state is not "live". It writes through
    // `found`, so it may run only after the check for an unknown terminal.
    const auto merge = [&](bool withState) {
        for (const auto& [key, value] : data.items())
            if (withState || key != "state") found->second[key] = value;
    };
    if (*type == "created") {
        // Replaces whatever was known under this address. The event's own address overrides one
        // inside the data.
        json entry = data;
        entry["address"] = *address;
        raw[*address] = std::move(entry);
    } else if (*type == "removed") {
        if (found != raw.end()) raw.erase(found);
    } else if (found == raw.end() || *type == "doc") {
        // Nothing known of that terminal, or nothing to take.
    } else if (*type == "foreground") {
        found->second["foreground"] = data;
    } else if (*type == "restarted") {
        merge(false);
        found->second["state"] = "live";
    } else if (*type == "finished") {
        merge(true);
        // The entry stays in `raw` but no longer yields a terminal, so publishOne() takes it off
        // the list until a "restarted" event sets it live again.
        found->second["state"] = "finished";
    } else if (*type == "labels") {
        if (const json* labels = member(data, "labels")) found->second["labels"] = *labels;
    } else {
        merge(false);
    }
    // Also reached when nothing was applied; publishOne() then finds no difference and tells
    // nothing.
    publishOne(*address);
}

void QuilloSource::publishAll(bool snapshot) {
    std::vector<QuilloTerminal> list;
    if (snapshot)
        for (const auto& [address, terminal] : entries_->records) list.push_back(terminal);
    list = Quillo::sortedForDisplay(std::move(list));
    std::vector<QuilloTerminal> blocked;
    bool changed = false;
    {
        const std::lock_guard<std::mutex> hold(lock_);
        const bool seenBefore = seenOnce_;
        if (snapshot) seenOnce_ = true;
        std::set<std::string> blockedNow;
        for (const QuilloTerminal& terminal : list) {
            if (!Quillo::isBlocked(terminal)) continue;
            blockedNow.insert(terminal.address);
            // Until a first list has been seen, blocked terminals are only remembered, not
            // reported.
            if (seenBefore && !wasBlocked_.contains(terminal.address)) blocked.push_back(terminal);
        }
        // The set survives the end of a session, so a terminal blocked both before and after a
        // reconnect is not reported twice, while one that became blocked in between is.
        if (snapshot) wasBlocked_ = std::move(blockedNow);
        // The first list counts as a change even when it is empty and so equals the initial one;
        // readOnce() relies on that call.
        changed = list != current_ || (snapshot && !seenBefore);
        current_ = std::move(list);
    }
    tell(changed, blocked);
}

void QuilloSource::publishOne(const std::string& address) {
    // Only this entry's terminal can have changed: when it did not, neither did the list,
    // and nothing is told.
    std::optional<QuilloTerminal> now;
    if (const auto entry = entries_->raw.find(address); entry != entries_->raw.end()) now = terminalFrom(entry->second);
    auto& records = entries_->records;
    const auto before = records.find(address);
    if (before == records.end() ? !now : (now && *now == before->second)) return;
    if (now) {
        records.insert_or_assign(address, *now);
    } else {
        records.erase(before);
    }
    std::vector<QuilloTerminal> blocked;
    {
        const std::lock_guard<std::mutex> hold(lock_);
        const auto at = std::find_if(current_.begin(), current_.end(), [&](const QuilloTerminal& t) { return t.address == address; });
        if (!now) {
            // `at` cannot be the end here: `records` and the published list hold the same
            // addresses, and reaching this line means the address had a record.
            current_.erase(at);
        } else if (at == current_.end()) {
            current_.insert(std::upper_bound(current_.begin(), current_.end(), *now, Quillo::displayOrder), *now);
        } else {
            // Changed in place, then turned to its place in display order: only the
            // terminals between its old and new places move.
            *at = *now;
            // Everything but this element is still sorted, so each side can be searched alone.
            // With letters as the order, E turned B in A C E moves left to give A B C, and A
            // turned D moves right to give C D E.
            const auto before = std::upper_bound(current_.begin(), at, *at, Quillo::displayOrder);
            if (before != at) {
                std::rotate(before, at, at + 1);
            } else {
                std::rotate(at, at + 1, std::upper_bound(at + 1, current_.end(), *at, Quillo::displayOrder));
            }
        }
        const bool blockedNow = now && Quillo::isBlocked(*now);
        // Tested before the set is updated below, so only the step into blocked is reported, not
        // later changes while it stays blocked.
        if (blockedNow && seenOnce_ && !wasBlocked_.contains(address)) blocked.push_back(*now);
        if (blockedNow) {
            wasBlocked_.insert(address);
        } else {
            // Forgetting the address lets the next time it becomes blocked be reported again.
            wasBlocked_.erase(address);
        }
    }
    tell(true, blocked);
}

// Only this thread changes the list, so it is handed over as it stands, without a copy
// and outside the lock: it cannot change while a callback runs.
void QuilloSource::tell(bool changed, const std::vector<QuilloTerminal>& blocked) {
    if (changed && onChange) onChange(current_);
    if (onBlocked)
        for (const QuilloTerminal& terminal : blocked) onBlocked(terminal);
}
