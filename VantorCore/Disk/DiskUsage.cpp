/*
 * Turns the report's enums and actions into JSON and back, and implements the small methods of its
 * value types. Each enum has one table of names that serves both directions, so writing and
 * reading can't drift apart. Decoders throw on unknown input and assign their target only once
 * everything has been read. Progress guards its fields with a mutex, so one thread can scan while
 * another watches or cancels.
 */
#include "VantorCore/Disk/DiskUsage.hpp"

#include "VantorCore/Text/RawNames.hpp"

#include <algorithm>

namespace DiskUsage {

namespace {

// These strings are the stored form. Renaming one makes JSON written earlier fail to decode.
constexpr std::pair<Lock, std::string_view> lockNames[] = {
    {Lock::privacy, "privacy"},
    {Lock::noAccess, "noAccess"},
};
constexpr std::pair<Safety, std::string_view> safetyNames[] = {
    {Safety::safe, "safe"},
    {Safety::review, "review"},
    {Safety::keep, "keep"},
};
constexpr std::pair<Action::Case, std::string_view> actionNames[] = {
    {Action::Case::cleanup, "cleanup"},   {Action::Case::uninstall, "uninstall"}, {Action::Case::reveal, "reveal"},
    {Action::Case::settings, "settings"}, {Action::Case::none, "none"},
};

// The encoder and decoder both ask this, so a case added here is written with its payload and also
// required to have one when read.
bool carriesPayload(Action::Case c) {
    return c == Action::Case::uninstall || c == Action::Case::reveal || c == Action::Case::settings;
}

}  // namespace

std::string_view rawValue(Lock lock) { return RawNames::nameOf(lockNames, lock); }
std::optional<Lock> lockFrom(std::string_view raw) { return RawNames::valueOf(lockNames, raw); }
std::string_view rawValue(Safety safety) { return RawNames::nameOf(safetyNames, safety); }
std::optional<Safety> safetyFrom(std::string_view raw) { return RawNames::valueOf(safetyNames, raw); }

void jsonEncode(Json::Writer& w, const Lock& lock) { w.text(rawValue(lock)); }
void jsonEncode(Json::Writer& w, const Safety& safety) { w.text(rawValue(safety)); }

void jsonDecode(const Json::Value& v, Lock& lock) {
    const std::string raw = v.asText();
    std::optional<Lock> read = lockFrom(raw);
    if (!read) throw Json::JsonError("unknown lock \"" + raw + "\"");
    lock = *read;
}

void jsonDecode(const Json::Value& v, Safety& safety) {
    const std::string raw = v.asText();
    std::optional<Safety> read = safetyFrom(raw);
    if (!read) throw Json::JsonError("unknown safety \"" + raw + "\"");
    safety = *read;
}

// The case name is the single key and its value is an object: a reveal of "/opt" becomes
// {"reveal":{"_0":"/opt"}}, while a cleanup becomes {"cleanup":{}}.
void jsonEncode(Json::Writer& w, const Action& action) {
    w.beginObject();
    w.key(RawNames::nameOf(actionNames, action.what));
    w.beginObject();
    if (carriesPayload(action.what)) {
        w.key("_0");
        w.text(action.payload);
    }
    w.endObject();
    w.endObject();
}

void jsonDecode(const Json::Value& v, Action& action) {
    if (!v.isObject()) throw Json::JsonError("expected an object");
    std::optional<Action::Case> found;
    std::optional<Json::Value> inner;
    int named = 0;
    for (const auto& [key, value] : v.members()) {
        if (std::optional<Action::Case> c = RawNames::valueOf(actionNames, key)) {
            ++named;
            found = c;
            inner = value;
        }
    }
    // Only known case names are counted, so unfamiliar keys are ignored. No known name, or two of
    // them, is an error. Past this check both found and inner are set.
    if (named != 1) throw Json::JsonError("Invalid number of keys found, expected one.");
    if (!inner->isObject()) throw Json::JsonError("expected an object");
    Action read{*found, {}};
    if (carriesPayload(*found)) {
        std::optional<Json::Value> payload = inner->member("_0");
        if (!payload) throw Json::JsonError("missing member \"_0\"");
        read.payload = payload->asText();
    }
    action = std::move(read);
}

// False for the broad labels below, which fit many different folders. The match is exact, so
// rewording a label elsewhere means changing it here too.
bool Kind::namesItself() const {
    static const std::set<std::string, std::less<>> generic{
        "Your files",
        "App",
        "Apps",
        "Cache",
        "App data",
        "App data (sandboxed apps)",
        "Downloads",
        "Installer",
        "Settings and system data of your account",
        "Data of a command-line tool (hidden folder)",
        "Database or library of an app (DEVONthink, Lightroom, Final Cut…)",
        "Virtual machine disk",
    };
    return !generic.contains(what);
}

// Gives 0 when free space is reported as equal to or above the total, so callers never see a
// negative size.
std::int64_t Volume::usedBytes() const { return totalBytes > freeBytes ? totalBytes - freeBytes : 0; }

// Equal access must give equal text, since scans are matched by this key. Full access with user
// folders and the paths /a and /b gives "fda+user/a,/b"; no access at all gives "-".
std::string Access::key() const {
    std::string out = fullDiskAccess ? "fda" : "-";
    if (userFolders) out += "+user";
    bool first = true;
    for (const std::string& path : allowed) {  // a set: already in plain ascending order
        if (!first) out += ",";
        out += path;
        first = false;
    }
    return out;
}

std::int64_t Progress::bytes() const {
    std::lock_guard hold(lock_);
    return bytes_;
}

std::int64_t Progress::files() const {
    std::lock_guard hold(lock_);
    return files_;
}

std::string Progress::path() const {
    std::lock_guard hold(lock_);
    return path_;
}

bool Progress::cancelled() const {
    std::lock_guard hold(lock_);
    return cancelled_;
}

void Progress::cancel() {
    std::lock_guard hold(lock_);
    cancelled_ = true;
}

// The three values change together under one lock, but each getter locks separately, so bytes()
// and files() may come from different updates. The cancel flag is left alone, so an update can't
// undo a cancel.
void Progress::store(std::int64_t bytes, std::int64_t files, std::string path) {
    std::lock_guard hold(lock_);
    bytes_ = bytes;
    files_ = files;
    path_ = std::move(path);
}

}  // namespace DiskUsage
