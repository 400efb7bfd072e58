/*
 * Makes and checks signed request texts with a key shared through a file. key reads that file or
 * creates it under a lock; sign puts time, nonce and MAC in front of a payload, and verify takes
 * them apart again and recomputes the MAC. accepted is the entry for incoming text: it sends
 * signed requests to verify and lets unsigned ones through unless their first word is in
 * signedVerbs. Seen carries state from one request to the next, so a receiver has to pass the same
 * object each time.
 */
#include "VantorCore/Companion/ModuleAuth.hpp"

#include "Platform/Crypto.hpp"
#include "Platform/FileLock.hpp"
#include "Platform/Files.hpp"
#include "Platform/Random.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"
#include "VantorCore/Text/Utf8.hpp"

#include <charconv>
#include <cmath>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace ModuleAuth {

namespace {

constexpr std::size_t keySize = 32;

std::optional<std::string> readKey(const std::filesystem::path& file) {
    // The limit is one byte above the key length, so that a longer file is not taken for a 32-byte
    // key.
    std::optional<std::string> bytes = Files::readRegular(file, keySize + 1);
    if (bytes && bytes->size() == keySize) return bytes;
    return std::nullopt;
}

// Writes a fresh key beside `file` and renames it into place; false on any failure, with
// the temporary file gone.
bool writeNewKey(const std::filesystem::path& file) {
    std::string bytes;
    try {
        bytes = Crypto::randomBytes(keySize);
    } catch (const Crypto::CryptoError&) {
        return false;  // no key is made; the next request tries again
    }
    // The temporary file lies in the same directory because rename replaces its target in one step
    // only within a file system. A leftover of the same name is unlinked first, since O_EXCL would
    // refuse to open over it.
    std::filesystem::path temporary = file;
    temporary += "." + std::to_string(::getpid()) + ".tmp";
    ::unlink(temporary.c_str());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    // The bytes are flushed before the rename, so the final name does not come to stand for a key
    // that is still unwritten. close runs even after a failed write, which keeps the descriptor
    // from leaking.
    const bool written = Files::writeAll(fd, bytes) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(temporary.c_str(), file.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

// sign and verify both build the MAC here, so the two sides cannot differ in the message layout.
// The bytes are read as unsigned char to keep both digit indexes within 0 to 15: 0xAF becomes
// "af".
std::string macText(std::string_view key, std::int64_t time, std::string_view nonce, std::string_view payload) {
    std::string message = std::to_string(time);
    message.append(" ").append(nonce).append(" ").append(payload);
    const std::string mac = Crypto::hmacSha256(key, message);
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char byte : mac) {
        hex.push_back(digits[byte >> 4]);
        hex.push_back(digits[byte & 15]);
    }
    return hex;
}

// Takes a whole decimal number with an optional sign. from_chars knows no leading plus, so one is
// removed by hand: "+12" gives 12, while "", "++12", "-" and "12x" give nothing.
std::optional<std::int64_t> parseTime(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.front() == '+' || (text.front() == '-' && text.size() == 1)) return std::nullopt;
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

// The transparent comparison std::less<> lets accepted look up a string_view without making a
// string of it.
const std::set<std::string, std::less<>>& signedVerbs() {
    static const std::set<std::string, std::less<>> verbs{"quillo", "newquillo", "resume", "macs", "termpath"};
    return verbs;
}

std::filesystem::path keyURL() { return VantorStore::directory() / "module-key"; }

std::optional<std::string> key(const std::filesystem::path& file) {
    if (std::optional<std::string> bytes = readKey(file)) return bytes;
    Files::createDirectories(file.parent_path());
    std::filesystem::path lockFile = file;
    lockFile += ".lock";
    std::optional<Files::FileLock> lock;
    try {
        lock.emplace(Files::FileLock::acquire(lockFile));
    } catch (const Files::FileError&) {
        // Without the lock two makers race; the last rename wins and each reads it back.
    }
    // Another process may have made the key while this one waited for the lock. Without this
    // second read its key would be replaced, and requests already signed with it would no longer
    // verify.
    if (std::optional<std::string> bytes = readKey(file)) return bytes;
    if (!writeNewKey(file)) return std::nullopt;
    return readKey(file);
}

// Each call first drops the nonces older than 60 seconds, then tries to add the new one; emplace
// leaves an existing entry and its time alone. The 60 seconds cover the whole window of verify: a
// request stamped 30 seconds ahead can be used now and still has a valid time 60 seconds later.
bool Seen::remember(const std::string& nonce, Date now) {
    std::lock_guard guard(lock_);
    for (auto it = used_.begin(); it != used_.end();)
        it = Clock::secondsBetween(it->second, now) > remembered ? used_.erase(it) : std::next(it);
    return used_.emplace(nonce, now).second;
}

std::optional<std::string> sign(std::string_view payload, Date now, const std::optional<std::string>& key) {
    if (!key) return std::nullopt;
    const auto time = static_cast<std::int64_t>(std::trunc(Clock::secondsSince1970(now)));
    const std::string nonce = Random::uuid();
    try {
        return "v2 " + std::to_string(time) + " " + nonce + " " + macText(*key, time, nonce, payload) + " " +
               std::string(payload);
    } catch (const Crypto::CryptoError&) {
        return std::nullopt;  // no signature can be made without the library
    }
}

std::optional<std::string> verify(std::string_view text, Seen& seen, Date now, const std::optional<std::string>& key) {
    std::vector<std::string_view> parts;
    // Cuts off four fields at single spaces and leaves the rest untouched, so a payload may hold
    // spaces itself: "v2 100 n m open a b" has the payload "open a b". Fewer than four spaces
    // means no request.
    while (parts.size() < 4) {
        const std::size_t space = text.find(' ');
        if (space == std::string_view::npos) return std::nullopt;
        parts.push_back(text.substr(0, space));
        text.remove_prefix(space + 1);
    }
    const std::string_view payload = text;
    if (parts[0] != "v2") return std::nullopt;
    const std::optional<std::int64_t> time = parseTime(parts[1]);
    if (!time || !key) return std::nullopt;
    // Exactly 30 seconds of difference still passes, in either direction.
    if (std::fabs(Clock::secondsSince1970(now) - static_cast<double>(*time)) > maxAge) return std::nullopt;
    std::string expected;
    try {
        expected = macText(*key, *time, parts[2], payload);
    } catch (const Crypto::CryptoError&) {
        return std::nullopt;  // a request that cannot be checked is not acted on
    }
    // The loop below indexes both texts by the expected length, so the lengths must agree first.
    // It gathers the differences of all bytes instead of stopping at the first, so its running
    // time does not tell where a mismatch lies.
    if (expected.size() != parts[3].size()) return std::nullopt;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < expected.size(); ++i)
        difference |= static_cast<unsigned char>(expected[i] ^ parts[3][i]);
    if (difference != 0) return std::nullopt;
    // Comes last because a text with a copied nonce and a wrong MAC would otherwise block the
    // genuine request.
    if (!seen.remember(std::string(parts[2]), now)) return std::nullopt;
    return std::string(payload);
}

std::optional<std::string> accepted(std::string_view text, Seen& seen, Date now,
                                    const std::optional<std::string>& key) {
    // A text that starts as a signed request is judged by verify alone and is not tried again as
    // an unsigned one.
    if (text.substr(0, 3) == "v2 ") return verify(text, seen, now, key);
    // Leading spaces are skipped only to find the first word, so "  resume 5" needs a signature
    // just as "resume 5" does. The text returned keeps them.
    std::string_view rest = text;
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    const std::string_view word = rest.substr(0, rest.find(' '));
    if (signedVerbs().contains(word)) return std::nullopt;
    return std::string(text);
}

bool safeForTerminal(std::string_view path) {
    if (path.empty() || path.front() != '/') return false;
    while (!path.empty()) {
        const Utf8::Decoded scalar = Utf8::decodeFirst(path);
        const char32_t c = scalar.value;
        // Covers the control ranges 0x00 to 0x1F and 0x7F to 0x9F. A line feed, 0x0A, would act as
        // the Return key when the path is typed into a terminal.
        if (c <= 0x1F || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029) return false;
        path.remove_prefix(scalar.length);
    }
    return true;
}

}  // namespace ModuleAuth
