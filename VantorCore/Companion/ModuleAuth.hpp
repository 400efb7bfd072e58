#pragma once
// Signed requests of the companion modules. A request that starts or types into
// terminals, resumes paused processes or reaches paired Macs counts only when it is
// signed with the installation's key: 32 random bytes in "module-key" of the data
// directory, made by whichever process needs it first. A signed request reads
// "v2 TIME NONCE MAC PAYLOAD": TIME in seconds since 1970, NONCE used once, MAC the
// lower-case hexadecimal HMAC-SHA256 of "TIME NONCE PAYLOAD".

#include "Platform/Clock.hpp"

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace ModuleAuth {

inline constexpr double maxAge = 30;  // seconds a request's time may lie either side of now
inline constexpr double remembered = 60;  // seconds a used nonce is kept

// The request words that must come signed.
const std::set<std::string, std::less<>>& signedVerbs();

// "module-key" in the data directory.
std::filesystem::path keyURL();

// The 32-byte key at `file`, made (0600, under "<file>.lock") when the file is missing or
// of another length. Absent when it can be neither read nor made; the file is then left
// as it was.
std::optional<std::string> key(const std::filesystem::path& file);

// The nonces of accepted requests, one memory per receiving process.
class Seen {
public:
    // True when the nonce was new (it is kept from now on); false when it was seen within
    // the last 60 seconds.
    bool remember(const std::string& nonce, Date now);

private:
    std::mutex lock_;
    std::map<std::string, Date, std::less<>> used_;
};

// The full request text for `payload` at `now`; absent without a key.
std::optional<std::string> sign(std::string_view payload, Date now, const std::optional<std::string>& key);

// The payload of a valid signed request (right version, time within maxAge, matching MAC,
// unused nonce); absent otherwise. Only a request that passes every other check uses up
// its nonce.
std::optional<std::string> verify(std::string_view text, Seen& seen, Date now, const std::optional<std::string>& key);

// What to act on: a signed request's payload when it verifies, an unsigned text whose
// first word does not need a signature as it is; absent otherwise.
std::optional<std::string> accepted(std::string_view text, Seen& seen, Date now,
                                    const std::optional<std::string>& key);

// Whether a path may be typed into a terminal: absolute, with no control character,
// line or paragraph separator.
bool safeForTerminal(std::string_view path);

}  // namespace ModuleAuth
