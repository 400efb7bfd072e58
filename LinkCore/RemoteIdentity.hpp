#pragma once
// This machine as its paired devices know it, kept as small files in one private folder, the
// remote folder: its static keys, link id, relay token and name; whether remote access is on;
// the paired devices and the open pairing; who may view the screen or run guest jobs here; and
// the settings for lending this machine to paired machines. Every call reads its files afresh,
// so the application and the session host see each other's changes at once. Reads fall back
// to defaults and writes are best effort; only opening a pairing reports an error (Error), as
// a pairing that was not saved can admit no device.
//
// Every read-modify-write of the shared files holds the folder's lock (devices.lock), so
// processes never undo each other's changes. A folder that is a link or another user's is
// never read or written.

#include "Platform/Clock.hpp"
#include "Platform/Crypto.hpp"
#include "RemoteCore/PairingInfo.hpp"
#include "RemoteCore/RemoteHello.hpp"
#include "VantorCore/Json/JsonCoding.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace RemoteIdentity {

// Why a pairing could not be opened.
struct Error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The name paired devices and notices call this machine by: PRETTY_HOSTNAME of
// `machineInfo` (systemd's machine-info file) when set and not empty, else the host name,
// else "Mac".
std::string deviceName(const std::filesystem::path& machineInfo = "/etc/machine-info");

// "remote" in $XDG_DATA_HOME/TavrinVantor.
std::filesystem::path defaultFolder();
// When set, the whole folder path instead of the default (process-wide).
void setFolderOverride(std::optional<std::filesystem::path> folder);
std::optional<std::filesystem::path> folderOverride();
std::filesystem::path folder();
std::filesystem::path path(const std::string& name);
// Creates the folder (0700) when missing.
void ensureDirectory();
// Replaces the folder's file `name` with `bytes` (0600 from its creation). Best effort.
void writePrivate(const std::string& bytes, const std::string& name);

// The clock pairings expire by (process-wide; tests set it).
void setClock(std::function<Date()> clock);
Date now();

// Static keys. A missing file gets a new key, created without replacing one another process
// made at the same moment; a file of the wrong size is set aside (NAME.bad-<time>) and made
// anew under the folder's lock; when the file cannot be read otherwise, this process keeps a
// key of its own in memory and the file stays.
Crypto::X25519Key loadKey(const std::string& name);
Crypto::X25519Key identityKey();  // "identity.key": every responder's static key
Crypto::X25519Key viewerKey();    // "viewer.key": the key this machine connects to others with
// "mac-id": 8 hexadecimal digits, a hyphen, 3 more (lower case), made on first use.
std::string macID();
// "relay-token": 43 base64url characters, made on first use; one of at least 32 is kept.
std::string relayToken();

// Remote access is on while `folder`/enabled exists (and the folder is this user's own).
bool isEnabled(const std::filesystem::path& folder = RemoteIdentity::folder());
void setEnabled(bool enabled);

// "listen-port": the port the gateway's listener had last, which it takes again while it is
// free, so that a machine that names this one by address ("HOST:PORT") keeps finding it.
// Nothing when none is kept or the file holds no port (decimal digits, 1 to 65535).
std::optional<std::uint16_t> listenPort();
void setListenPort(std::uint16_t port);

// Bytes kept in JSON as standard base64 text with padding.
struct Base64Bytes {
    std::string raw;
    bool operator==(const Base64Bytes&) const = default;
};
void jsonEncode(Json::Writer& w, const Base64Bytes& bytes);
void jsonDecode(const Json::Value& v, Base64Bytes& bytes);

struct Device {
    std::string name;
    Base64Bytes key;  // the device's 32-byte static public key
    Date added;
    std::optional<Date> lastSeen;

    // The base64url text of the key: how lists and revocations name a device.
    std::string id() const;
    bool operator==(const Device&) const = default;

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("name", self.name)("key", self.key)("added", self.added)("lastSeen", self.lastSeen);
    }
};

struct Pairing {
    std::string code;
    Date expires;
    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("code", self.code)("expires", self.expires);
    }
};

inline constexpr const char* pairingAlphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
inline constexpr int pairingSeconds = 600;
inline constexpr std::size_t deviceNameLimit = 60;

// "devices.json"; empty when missing or undecodable.
std::vector<Device> devices();
void saveDevices(const std::vector<Device>& devices);
// At a handshake's first message: a paired key is admitted (nothing is written); an unknown
// one only with the open pairing's code, which then closes. False also when the folder's
// lock does not come within 2 s.
bool authorize(const std::string& key, const Remote::RemoteHello& hello);
// The paired device holding `key` proved itself on a link (a frame of it decrypted): its
// lastSeen moves to now. Nothing for a key not paired.
void noteSeen(const std::string& key);
// Forgets every device with this id, and takes it off the screen and runner lists.
void revoke(const std::string& id);
// The name of the paired device with this key; "?" when none.
std::string deviceNameForKey(const std::string& key);

// Opens a new pairing (replacing any other) and gives what its link carries. Throws Error
// when the remote folder is refused (a link, another user's) or the pairing is not saved.
Remote::PairingInfo newPairing();
bool pairingOpen();
void clearPairing();

// The screen and runner lists: JSON arrays of device ids, sorted.
std::set<std::string> keySet(const std::string& name);
void updateKeySet(const std::string& name, const std::string& id, bool allowed);
void setScreen(const std::string& id, bool allowed);
std::set<std::string> screenIDs();
bool screenAllowed(const std::string& id);
bool screenAllowedForKey(const std::string& key);
void setRunner(const std::string& id, bool allowed);
std::set<std::string> runnerIDs();
bool runnerAllowed(const std::string& id);
bool runnerAllowedForKey(const std::string& key);

struct RunnerSettingsFile {
    std::optional<std::int64_t> idleMinutes;
    std::optional<std::int64_t> guestCeilingMB;
    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("idleMinutes", self.idleMinutes)("guestCeilingMB", self.guestCeilingMB);
    }
};
inline constexpr std::int64_t idleChoices[] = {5, 10, 15, 30};
inline constexpr std::int64_t defaultGuestCeilingMB = 6144;

RunnerSettingsFile runnerSettings();
// Minutes the owner must be away before guest jobs run here: 5, 10, 15 or 30 (else 10).
std::int64_t idleMinutes();
void setIdleMinutes(std::int64_t minutes);
// The memory ceiling of one guest job in MB; 0: none.
std::int64_t guestCeilingMB();
void setGuestCeilingMB(std::int64_t megabytes);

}  // namespace RemoteIdentity
