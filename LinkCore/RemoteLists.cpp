/*
 * Keeps the lists of devices allowed to view the screen or run guest jobs, and the settings for
 * guest jobs, as JSON files in the remote folder. Queries open the folder without creating it and
 * fall back to an empty list or default settings. Changes go through updateKeySet or
 * changeSettings, which read, change and replace a file while holding the folder's lock.
 */
#include "LinkCore/RemoteIdentity.hpp"

#include "LinkCore/RemoteFolder.hpp"
#include "RemoteCore/UrlText.hpp"
#include "VantorCore/Json/JsonValue.hpp"

#include <algorithm>
#include <vector>

namespace RemoteIdentity {

namespace {

constexpr const char* settingsFile = "runner-settings.json";

// A file that is missing, unreadable, beyond the wire bounds or undecodable gives nothing alike;
// the error number is dropped and the caller picks the default.
template <class T> std::optional<T> readFile(const RemoteFolder& folder, const std::string& name) {
    int error = 0;
    std::optional<std::string> bytes = folder.read(name, error);
    if (!bytes || !Json::withinWireBounds(*bytes)) return std::nullopt;
    return Json::fromJson<T>(*bytes, Json::Form::store);
}

// 15 stays 15, while 20 becomes 10. It is applied both when storing and when reading, so a value
// edited into the file by hand is held to the choices too.
std::int64_t validIdle(std::int64_t minutes) {
    return std::find(std::begin(idleChoices), std::end(idleChoices), minutes) != std::end(idleChoices) ? minutes : 10;
}

// Reads the settings, changes them and writes them back, all under the folder's lock.
void changeSettings(const std::function<void(RunnerSettingsFile&)>& change) {
    std::optional<RemoteFolder> folder = RemoteFolder::open(RemoteIdentity::folder(), true);
    if (!folder) return;
    // Held until the function returns, so no other holder of the lock can write between the read
    // and the replace.
    std::optional<RemoteFolder::Lock> held = folder->lock();
    RunnerSettingsFile settings = readFile<RunnerSettingsFile>(*folder, settingsFile).value_or(RunnerSettingsFile{});
    change(settings);
    folder->replace(settingsFile, Json::toJson(settings, Json::Form::store).value_or(std::string()));
}

}  // namespace

// Each failure gives the empty set, so a list that cannot be read allows no device.
std::set<std::string> keySet(const std::string& name) {
    std::optional<RemoteFolder> folder = RemoteFolder::open(RemoteIdentity::folder(), false);
    if (!folder) return {};
    std::optional<std::vector<std::string>> ids = readFile<std::vector<std::string>>(*folder, name);
    return ids ? std::set<std::string>(ids->begin(), ids->end()) : std::set<std::string>{};
}

void updateKeySet(const std::string& name, const std::string& id, bool allowed) {
    std::optional<RemoteFolder> folder = RemoteFolder::open(RemoteIdentity::folder(), true);
    if (!folder) return;
    std::optional<RemoteFolder::Lock> held = folder->lock();
    std::optional<std::vector<std::string>> read = readFile<std::vector<std::string>>(*folder, name);
    // The set drops duplicates and gives the sorted order: allowing "a" when the file holds ["b"]
    // writes ["a","b"]. Allowing a listed id or removing an absent one leaves the list's members
    // unchanged.
    std::set<std::string> ids = read ? std::set<std::string>(read->begin(), read->end()) : std::set<std::string>{};
    if (allowed) ids.insert(id);
    else ids.erase(id);
    std::vector<std::string> sorted(ids.begin(), ids.end());
    folder->replace(name, Json::toJson(sorted, Json::Form::store).value_or(std::string()));
}

void setScreen(const std::string& id, bool allowed) { updateKeySet("screen.json", id, allowed); }
std::set<std::string> screenIDs() { return keySet("screen.json"); }
bool screenAllowed(const std::string& id) { return screenIDs().count(id) > 0; }
// Takes the raw key bytes and encodes them as Device::id() does, since the lists hold ids.
bool screenAllowedForKey(const std::string& key) { return screenAllowed(Remote::base64URLEncoded(key)); }
void setRunner(const std::string& id, bool allowed) { updateKeySet("runner.json", id, allowed); }
std::set<std::string> runnerIDs() { return keySet("runner.json"); }
bool runnerAllowed(const std::string& id) { return runnerIDs().count(id) > 0; }
bool runnerAllowedForKey(const std::string& key) { return runnerAllowed(Remote::base64URLEncoded(key)); }

RunnerSettingsFile runnerSettings() {
    std::optional<RemoteFolder> folder = RemoteFolder::open(RemoteIdentity::folder(), false);
    if (!folder) return {};
    return readFile<RunnerSettingsFile>(*folder, settingsFile).value_or(RunnerSettingsFile{});
}

std::int64_t idleMinutes() { return validIdle(runnerSettings().idleMinutes.value_or(10)); }

void setIdleMinutes(std::int64_t minutes) {
    changeSettings([&](RunnerSettingsFile& s) { s.idleMinutes = validIdle(minutes); });
}

// Absent and zero differ: no stored value gives 6144, while a stored 0 or negative value gives 0,
// no ceiling.
std::int64_t guestCeilingMB() {
    std::optional<std::int64_t> stored = runnerSettings().guestCeilingMB;
    if (!stored) return defaultGuestCeilingMB;
    return *stored <= 0 ? 0 : *stored;
}

void setGuestCeilingMB(std::int64_t megabytes) {
    // Anything below 1 is stored as 0, so -5 reads back as no ceiling and not as the default.
    changeSettings([&](RunnerSettingsFile& s) { s.guestCeilingMB = megabytes < 1 ? 0 : megabytes; });
}

}  // namespace RemoteIdentity
