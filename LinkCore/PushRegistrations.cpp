// "push.json": the registrations of the paired devices, read without a lock and changed
// under "push.lock".

#include "LinkCore/PushNotifier.hpp"

#include "LinkCore/RemoteFolder.hpp"
#include "LinkCore/RemoteIdentity.hpp"
#include "VantorCore/Json/JsonCoding.hpp"

#include <algorithm>
#include <cerrno>

namespace {

using RemoteIdentity::RemoteFolder;
using Entries = std::vector<PushNotifier::Entry>;

constexpr const char* pushFile = "push.json";
constexpr const char* pushLock = "push.lock";
constexpr std::uint64_t pushLimit = 16u << 20;

// Absent bytes and undecodable text both give nothing; changeEntries uses the read error to tell a
// missing file from a damaged one.
std::optional<Entries> decoded(const std::optional<std::string>& bytes) {
    if (!bytes) return std::nullopt;
    return Json::fromJson<Entries>(*bytes, Json::Form::wire);
}

// A missing folder, a failed read and a damaged file all read as no entries. Nothing is set aside
// here, as that belongs to a writer holding the lock.
Entries loadEntries() {
    std::optional<RemoteFolder> folder = RemoteFolder::open(RemoteIdentity::folder(), false);
    if (!folder) return {};
    int error = 0;
    return decoded(folder->read(pushFile, error, pushLimit)).value_or(Entries{});
}

// Runs `change` on the entries under the lock and saves what it leaves when it says so. A
// file that is there but does not decode is set aside first, so the write does not destroy it.
void changeEntries(const std::function<bool(Entries&)>& change) {
    std::optional<RemoteFolder> folder = RemoteFolder::open(RemoteIdentity::folder(), true);
    if (!folder) return;
    // Taken before the read and held until the function returns, so no other writer can slip in
    // between reading and replacing. When the lock can't be had, the change is dropped without a
    // word to the caller.
    std::optional<RemoteFolder::Lock> held = folder->lock(std::nullopt, pushLock);
    if (!held) return;
    int error = 0;
    std::optional<std::string> bytes = folder->read(pushFile, error, pushLimit);
    Entries entries;
    // ENOENT means there is no file yet, so the entries start empty with nothing to set aside. Any
    // other failed read goes through the same branch as a file that does not decode.
    if (bytes || error != ENOENT) {
        if (std::optional<Entries> read = decoded(bytes)) entries = std::move(*read);
        else folder->setAside(pushFile, "could not be decoded");
    }
    if (!change(entries)) return;
    if (std::optional<std::string> json = Json::toJson(entries, Json::Form::wire)) folder->replace(pushFile, *json);
}

std::set<std::string> pairedIDs() {
    std::set<std::string> ids;
    for (const RemoteIdentity::Device& device : RemoteIdentity::devices()) ids.insert(device.id());
    return ids;
}

}  // namespace

// Entries of devices no longer paired are left out of the result but stay in the file.
std::vector<PushNotifier::Registration> PushNotifier::entries() {
    const std::set<std::string> paired = pairedIDs();
    std::vector<Registration> found;
    for (Entry& entry : loadEntries())
        if (paired.count(entry.device)) found.emplace_back(std::move(entry.device), std::move(entry.registration));
    return found;
}

std::vector<PushNotifier::Registration> PushNotifier::registrations() {
    std::vector<Registration> found = entries();
    std::erase_if(found, [](const Registration& r) { return r.second.token.empty(); });
    return found;
}

void PushNotifier::registerDevice(RemotePushRegistration registration, const std::string& device) {
    changeEntries([&](Entries& entries) {
        auto old = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.device == device; });
        // Must run before the erase below, since `before` refers into the old entry. With token
        // "T" stored, an empty token and notifications on, "T" is carried over; had the key or
        // environment changed, the new registration would stand exactly as it came.
        if (old != entries.end() && old->registration.key == registration.key &&
            old->registration.environment == registration.environment) {
            const RemotePushRegistration& before = old->registration;
            if (registration.token.empty() && registration.notifications == true && !before.token.empty())
                registration.token = before.token;
            if (registration.live == true && !registration.liveStart) registration.liveStart = before.liveStart;
        }
        std::erase_if(entries, [&](const Entry& e) { return e.device == device; });
        // Tested after the carry-over, so a kept token counts. Otherwise the erase above has
        // already removed the device, and that removal is saved.
        if (!registration.token.empty() || registration.live == true)
            entries.push_back(Entry{device, std::move(registration), RemoteIdentity::now()});
        return true;
    });
}

// `change` runs while the file lock is held, so it should be brief and must not call back into the
// functions that write registrations.
void PushNotifier::update(const std::string& device, const std::function<void(RemotePushRegistration&)>& change) {
    changeEntries([&](Entries& entries) {
        auto it = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.device == device; });
        if (it == entries.end()) return false;
        change(it->registration);
        it->updated = RemoteIdentity::now();
        return true;
    });
}

void PushNotifier::dropToken(const std::string& device, const std::optional<std::string>& only) {
    changeEntries([&](Entries& entries) {
        auto it = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.device == device; });
        // The token is compared under the lock, against what is stored now. If a push went to "A"
        // and the device has since registered "B", a late answer about "A" leaves "B" alone.
        if (it == entries.end() || (only && it->registration.token != *only)) return false;
        if (it->registration.live == true) it->registration.token.clear();
        else entries.erase(it);
        return true;
    });
}

// The list is read without the lock, so the token is passed along for dropToken to check again.
// Each match is a separate locked rewrite.
void PushNotifier::forget(const std::string& token) {
    for (const Registration& r : entries())
        if (r.second.token == token) dropToken(r.first, token);
}
