/*
 * Gets or makes the values that identify this machine, and keeps its remote access switch and last
 * port. Keys, the link id and the relay token all go through loadValue, which returns a usable
 * stored value, creates a missing one, replaces an unusable one under the folder's lock, or falls
 * back to a value held in memory. The folder is opened again for each call, so the files hold the
 * shared state. Only the folder override, the clock and the in-memory values live in the process,
 * and stateMutex guards all three.
 */
#include "LinkCore/RemoteIdentity.hpp"

#include "LinkCore/RemoteFolder.hpp"
#include "Platform/Base64.hpp"
#include "Platform/Files.hpp"
#include "Platform/Paths.hpp"
#include "Platform/Random.hpp"
#include "RemoteCore/UrlText.hpp"
#include "VantorCore/Text/AsciiCase.hpp"
#include "VantorCore/Text/EnvironmentFile.hpp"
#include "VantorCore/Text/Graphemes.hpp"
#include "VantorCore/Text/Utf8.hpp"

#include <cerrno>
#include <charconv>
#include <climits>
#include <map>
#include <mutex>
#include <unistd.h>

namespace RemoteIdentity {

namespace {

// Not recursive: folder() takes it through folderOverride(), so code that holds it must not call
// folder() or now().
std::mutex stateMutex;
std::optional<std::filesystem::path> override_;
std::function<Date()> clock_;
// Values this process made for files it could not read: kept for its whole life.
std::map<std::string, std::string> inMemory;

// The value in file `name`: a usable one is returned as stored; a missing file gets `made()`
// without replacing a file another process created meanwhile; an unusable one is set aside
// and made anew under the folder's lock; when the file cannot be read at all, this process
// uses a value of its own.
std::string loadValue(const std::string& name, const std::function<bool(const std::string&)>& usable,
                      const std::function<std::string()>& made, bool secret) {
    // made() runs with the mutex held, so two threads that fall back at once agree on one value. A
    // made() that took stateMutex itself would deadlock.
    auto memory = [&] {
        std::lock_guard lock(stateMutex);
        auto found = inMemory.find(name);
        if (found == inMemory.end()) found = inMemory.emplace(name, made()).first;
        return found->second;
    };
    std::optional<RemoteFolder> folder = RemoteFolder::open(RemoteIdentity::folder(), true);
    if (!folder) return memory();
    auto readValue = [&](int& error) {
        return secret ? folder->readSecret(name, error) : folder->read(name, error, 4096);
    };
    int error = 0;
    std::optional<std::string> value = readValue(error);
    if (value && usable(*value)) return *value;
    // Only ENOENT counts as missing. After another read error the file may still hold a good
    // value, so it is left in place rather than replaced by a new identity.
    if (!value && error != ENOENT) return memory();
    if (!value) {
        std::string fresh = made();
        // Two processes can both find the file missing. The one whose create succeeds returns its
        // own value; the other gets `exists` and reads the winner's file below.
        switch (folder->createOnce(name, fresh)) {
        case RemoteFolder::Created::created: return fresh;
        case RemoteFolder::Created::failed: {
            // emplace keeps an earlier entry, so when another thread failed first, its value is
            // returned and `fresh` is dropped.
            std::lock_guard lock(stateMutex);
            return inMemory.emplace(name, fresh).first->second;
        }
        case RemoteFolder::Created::exists: break;
        }
        value = readValue(error);
        if (value && usable(*value)) return *value;
        if (!value) return memory();
    }
    // Unusable: one process sets it aside and makes the new value; the others, waiting for
    // the lock, read that one.
    std::optional<RemoteFolder::Lock> held = folder->lock();
    // Read once more, because another process may have replaced the file between the first read
    // and the lock. Without this, its new value would be set aside in turn.
    value = readValue(error);
    if (value && usable(*value)) return *value;
    // The reason gives only the size, such as "unusable (20 bytes)", since the content may be part
    // of a secret.
    if (value) folder->setAside(name, "unusable (" + std::to_string(value->size()) + " bytes)");
    else if (error != ENOENT) return memory();
    std::string fresh = made();
    if (folder->createOnce(name, fresh) == RemoteFolder::Created::created) return fresh;
    // The create did not succeed, perhaps because a file has appeared since. One last read prefers
    // that file's value to a private one.
    value = readValue(error);
    if (value && usable(*value)) return *value;
    return memory();
}

}  // namespace

std::string deviceName(const std::filesystem::path& machineInfo) {
    if (std::optional<std::string> text = Files::read(machineInfo)) {
        std::optional<std::string> pretty = EnvironmentFile::value(*text, "PRETTY_HOSTNAME");
        if (pretty && !pretty->empty()) return *pretty;
    }
    // The buffer starts zeroed and gethostname is told one byte less than its size, so the last
    // byte stays zero even when a long name is cut without a terminator.
    char host[HOST_NAME_MAX + 1] = {};
    if (::gethostname(host, sizeof host - 1) == 0 && host[0] != '\0') return Utf8::repaired(host);
    return "Mac";
}

std::filesystem::path defaultFolder() { return Paths::productData() / "remote"; }

void setFolderOverride(std::optional<std::filesystem::path> folder) {
    std::lock_guard lock(stateMutex);
    // The in-memory values are keyed by file name alone, so those made for the old folder must go,
    // or they would answer for the new one.
    override_ = std::move(folder);
    inMemory.clear();
}

std::optional<std::filesystem::path> folderOverride() {
    std::lock_guard lock(stateMutex);
    return override_;
}

std::filesystem::path folder() { return folderOverride().value_or(defaultFolder()); }

std::filesystem::path path(const std::string& name) { return folder() / name; }

void ensureDirectory() { RemoteFolder::open(folder(), true); }

void writePrivate(const std::string& bytes, const std::string& name) {
    if (std::optional<RemoteFolder> f = RemoteFolder::open(folder(), true)) f->replace(name, bytes);
}

void setClock(std::function<Date()> clock) {
    std::lock_guard lock(stateMutex);
    clock_ = std::move(clock);
}

Date now() {
    std::function<Date()> clock;
    {
        std::lock_guard lock(stateMutex);
        // The clock is copied under the mutex and called after its release, so a clock may use the
        // functions here that lock it.
        clock = clock_;
    }
    return clock ? clock() : Clock::now();
}

Crypto::X25519Key loadKey(const std::string& name) {
    std::string raw = loadValue(
        name, [](const std::string& v) { return v.size() == 32; },
        [] { return Crypto::X25519Key::generate().raw(); }, true);
    // The dereference rests on loadValue, which gives back either a string that passed the 32-byte
    // check or the raw() of a generated key.
    return *Crypto::X25519Key::fromRaw(raw);
}

Crypto::X25519Key identityKey() { return loadKey("identity.key"); }
Crypto::X25519Key viewerKey() { return loadKey("viewer.key"); }

// The new id is the start of a UUID: "1A2B3C4D-5E6F-..." becomes "1a2b3c4d-5e6". A stored id is
// held to less: valid UTF-8 that is not empty is kept as it stands.
std::string macID() {
    return loadValue(
        "mac-id", [](const std::string& v) { return !v.empty() && Utf8::isValid(v); },
        [] { return Text::lowerASCII(Random::uuid().substr(0, 12)); },
        false);
}

// Shortening to 31 clusters changes only a longer text, so a stored token of 31 is replaced and
// one of 32 is kept. A new one passes: 32 bytes give 43 characters.
std::string relayToken() {
    return loadValue(
        "relay-token",
        // At least 32 characters: more than 31 grapheme clusters.
        [](const std::string& v) { return Utf8::isValid(v) && Text::shortened(v, 31, "") != v; },
        [] { return Remote::base64URLEncoded(Crypto::randomBytes(32)); }, true);
}

bool isEnabled(const std::filesystem::path& folder) {
    // Opened without creating, so asking leaves no folder behind and a missing folder reads as
    // off.
    std::optional<RemoteFolder> f = RemoteFolder::open(folder, false);
    return f && f->exists("enabled");
}

void setEnabled(bool enabled) {
    // `enabled` doubles as the create flag: switching on makes the folder when needed, switching
    // off a missing one does nothing. The file's existence is the whole state, so it is written
    // empty.
    std::optional<RemoteFolder> f = RemoteFolder::open(folder(), enabled);
    if (!f) return;
    if (enabled) f->replace("enabled", "");
    else f->remove("enabled");
}

std::optional<std::uint16_t> listenPort() {
    std::optional<RemoteFolder> f = RemoteFolder::open(folder(), false);
    if (!f) return std::nullopt;
    int error = 0;
    std::optional<std::string> text = f->read("listen-port", error, 16);
    if (!text) return std::nullopt;
    while (!text->empty() && text->back() == '\n') text->pop_back();
    unsigned port = 0;
    const char* end = text->data() + text->size();
    const auto [stop, failed] = std::from_chars(text->data(), end, port);
    // The number must fill the whole text: "8080" passes, while "80 80", "-1", "0" and "70000"
    // give nothing. Parsing into a wider type lets 70000 be refused here instead of wrapping in
    // the cast.
    if (text->empty() || failed != std::errc() || stop != end || port == 0 || port > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(port);
}

void setListenPort(std::uint16_t port) { writePrivate(std::to_string(port) + "\n", "listen-port"); }

void jsonEncode(Json::Writer& w, const Base64Bytes& bytes) { w.text(Base64::encoded(bytes.raw)); }

void jsonDecode(const Json::Value& v, Base64Bytes& bytes) {
    std::optional<std::string> raw = Base64::decoded(v.asText());
    if (!raw) throw Json::JsonError("expected base64 text");
    // Assigned only after decoding succeeded, so a throw leaves `bytes` as it was.
    bytes.raw = std::move(*raw);
}

// The ForKey checks of the screen and runner lists encode a raw key the same way; both must stay
// alike for a listed id to match its key.
std::string Device::id() const { return Remote::base64URLEncoded(key.raw); }

}  // namespace RemoteIdentity
