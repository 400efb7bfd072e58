#pragma once
// Cryptography through OpenSSL: message authentication and comparison in constant time.

#include <stdexcept>
#include <string>
#include <string_view>

namespace Crypto {

// OpenSSL refused an operation; the text is OpenSSL's.
struct CryptoError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The 32-byte HMAC-SHA256 of `bytes` under `key`. Throws CryptoError.
std::string hmacSha256(std::string_view key, std::string_view bytes);

// Equal texts, compared in time that does not depend on where they differ.
bool sameSecret(std::string_view a, std::string_view b);

}  // namespace Crypto
