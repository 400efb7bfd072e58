/*
 * Keeps the paired devices and the single open pairing as JSON files in the remote folder, and
 * decides whether a peer's key is admitted. Edits of the stored list take the folder lock before
 * reading and keep it through the rewrite, so two processes do not drop each other's changes.
 * Plain queries take no lock: files are replaced by rename, so a reader sees the old or the new
 * content whole. A pairing code written by one call is spent by a later authorization, which turns
 * it into a device entry.
 */
#include "LinkCore/RemoteIdentity.hpp"

#include "LinkCore/RemoteFolder.hpp"
#include "RemoteCore/LinkLog.hpp"
#include "VantorCore/Json/JsonValue.hpp"
#include "VantorCore/Text/Graphemes.hpp"

#include <algorithm>
#include <cerrno>

namespace RemoteIdentity {

namespace {

using namespace std::chrono_literals;

constexpr const char* devicesFile = "devices.json";
constexpr const char* pairingFile = "pairing.json";

template <class T> std::optional<T> decoded(const std::optional<std::string>& bytes) {
    if (!bytes) return std::nullopt;
    return Json::fromJson<T>(*bytes, Json::Form::wire);
}

// Missing, unreadable and undecodable all come back as nothing, and the file is left where it is;
// the error code is dropped because these readers treat the cases alike.
template <class T> std::optional<T> readFile(const RemoteFolder& folder, const char* name) {
    int error = 0;
    return decoded<T>(folder.read(name, error));
}

// The devices before a change: a file that is there but does not decode is set aside first,
// so the rewrite that follows does not destroy it.
std::vector<Device> devicesForChange(const RemoteFolder& folder) {
    int error = 0;
    std::optional<std::string> bytes = folder.read(devicesFile, error);
    // Only a missing file means that nothing is paired yet. Any other read failure, such as a link
    // in its place, goes on without bytes, decodes to nothing and is set aside below.
    if (!bytes && error == ENOENT) return {};
    if (std::optional<std::vector<Device>> list = decoded<std::vector<Device>>(bytes)) return *list;
    folder.setAside(devicesFile, "could not be decoded");
    return {};
}

void save(const RemoteFolder& folder, const std::vector<Device>& list) {
    folder.replace(devicesFile, Json::toJson(list, Json::Form::wire).value_or(std::string()));
}

}  // namespace

std::vector<Device> devices() {
    std::optional<RemoteFolder> folder = RemoteFolder::open(RemoteIdentity::folder(), false);
    if (!folder) return {};
    return readFile<std::vector<Device>>(*folder, devicesFile).value_or(std::vector<Device>{});
}

// The lock covers the write alone, and the given list replaces the stored one whole. Entries added
// since the caller read its list are lost, so single changes belong in the functions that read
// under the lock.
void saveDevices(const std::vector<Device>& list) {
    std::optional<RemoteFolder> folder = RemoteFolder::open(RemoteIdentity::folder(), true);
    if (!folder) return;
    std::optional<RemoteFolder::Lock> held = folder->lock();
    save(*folder, list);
}

bool authorize(const std::string& key, const Remote::RemoteHello& hello) {
    std::optional<RemoteFolder> folder = RemoteFolder::open(RemoteIdentity::folder(), true);
    if (!folder) return false;
    // The lock spans the list and the pairing file, which makes a code good for one device: of two
    // peers bringing the same code, the second gets the lock after the file is gone and is
    // refused. The wait is bounded so that a stuck process cannot hold up the peer for good.
    std::optional<RemoteFolder::Lock> held = folder->lock(2s);
    if (!held) {
        Remote::linkLog("paired devices are busy in another process; a peer is refused");
        return false;
    }
    // Read after the wait for the lock, so time spent waiting counts against the pairing's expiry.
    const Date at = now();
    std::vector<Device> list = devicesForChange(*folder);
    // A paired key is admitted as it is: a copy of its first message is no sign of the device.
    for (const Device& device : list)
        if (device.key.raw == key) return true;
    if (!hello.pairingCode) return false;
    std::optional<Pairing> pairing = readFile<Pairing>(*folder, pairingFile);
    if (!pairing) return false;
    // The whole code is always compared, wherever it differs.
    bool accepted = pairing->expires > at && Crypto::sameSecret(*hello.pairingCode, pairing->code);
    // A wrong or expired code changes nothing on disk. A pairing whose expiry equals the current
    // time already counts as over.
    if (!accepted) return false;
    // The code goes before the device is saved: a stop between the two steps leaves a device that
    // must pair again, not a code that still works.
    folder->remove(pairingFile);
    list.push_back(Device{Text::shortened(hello.name, deviceNameLimit, ""), Base64Bytes{key}, at, at});
    save(*folder, list);
    return true;
}

void noteSeen(const std::string& key) {
    std::optional<RemoteFolder> folder = RemoteFolder::open(RemoteIdentity::folder(), true);
    if (!folder) return;
    std::optional<RemoteFolder::Lock> held = folder->lock(2s);
    if (!held) return;  // the next link's proof tells it again
    std::vector<Device> list = devicesForChange(*folder);
    for (Device& device : list) {
        if (device.key.raw != key) continue;
        device.lastSeen = now();
        // Written only after a match, so an unknown key leaves the file as it was.
        save(*folder, list);
        return;
    }
}

void revoke(const std::string& id) {
    {
        std::optional<RemoteFolder> folder = RemoteFolder::open(RemoteIdentity::folder(), true);
        if (!folder) return;
        // Held to the end of this block only, so the key sets below are updated without it. A
        // second flock through another descriptor waits even within one process.
        std::optional<RemoteFolder::Lock> held = folder->lock();
        std::vector<Device> list = devicesForChange(*folder);
        std::erase_if(list, [&](const Device& d) { return d.id() == id; });
        save(*folder, list);
    }
    updateKeySet("screen.json", id, false);
    updateKeySet("runner.json", id, false);
}

std::string deviceNameForKey(const std::string& key) {
    for (const Device& device : devices())
        if (device.key.raw == key) return device.name;
    return "?";
}

Remote::PairingInfo newPairing() {
    std::string why;
    std::optional<RemoteFolder> folder = RemoteFolder::open(RemoteIdentity::folder(), true, &why);
    if (!folder) throw Error("no pairing was opened: " + why);
    // Taken before the lock: making them may take it too.
    Remote::PairingInfo info{macID(), deviceName(), identityKey().publicKey(), {}};
    // Eight bytes give eight letters, or 32^8 = 2^40 possible codes. A byte of 227 gives 227 & 31
    // = 3, the fourth letter.
    const std::string alphabet = pairingAlphabet;
    // 32 letters: the low five bits of a random byte pick one without bias.
    for (char byte : Crypto::randomBytes(8)) info.code += alphabet[static_cast<unsigned char>(byte) & 31];
    Pairing pairing{info.code, now() + std::chrono::seconds(pairingSeconds)};
    std::optional<RemoteFolder::Lock> held = folder->lock();
    // There is one pairing file, so a new pairing ends the previous code. A failed write throws,
    // so the caller is not given a code that no stored pairing would match.
    if (!folder->replace(pairingFile, Json::toJson(pairing, Json::Form::wire).value_or(std::string())))
        throw Error("no pairing was opened: " + (folder->path() / pairingFile).string() + " could not be written");
    return info;
}

// An expired pairing may still lie on disk, so the time decides and not the file's presence.
bool pairingOpen() {
    std::optional<RemoteFolder> folder = RemoteFolder::open(RemoteIdentity::folder(), false);
    if (!folder) return false;
    std::optional<Pairing> pairing = readFile<Pairing>(*folder, pairingFile);
    return pairing && pairing->expires > now();
}

void clearPairing() {
    std::optional<RemoteFolder> folder = RemoteFolder::open(RemoteIdentity::folder(), false);
    if (!folder) return;
    // Waits for an authorization in progress, so the pairing is not removed between its check and
    // its use.
    std::optional<RemoteFolder::Lock> held = folder->lock();
    folder->remove(pairingFile);
}

}  // namespace RemoteIdentity
