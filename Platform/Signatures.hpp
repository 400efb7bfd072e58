#pragma once
// Digests and signatures through OpenSSL: SHA-256 (whole or in pieces), Ed25519 checks
// against raw public keys, and ES256 signatures made with a P-256 key from a PEM file.
// Like Crypto's, every call throws CryptoError when libcrypto cannot be loaded.

#include "Platform/Crypto.hpp"

#include <memory>
#include <string>
#include <string_view>

namespace Crypto {

// SHA-256 over bytes given in pieces.
class Sha256 {
public:
    Sha256();  // throws CryptoError
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;
    void add(std::string_view bytes);
    // The digest as 32 bytes; the hash cannot be fed after.
    std::string digest();
    // The digest as 64 lower-case hexadecimal digits; the hash cannot be fed after.
    std::string hex();

private:
    struct State;
    std::unique_ptr<State> state_;
};

std::string sha256Hex(std::string_view bytes);

// Whether `signature` (64 bytes) is a valid Ed25519 signature of `message` under the raw
// 32-byte public key. Keys or signatures of other lengths are not valid.
bool validEd25519(std::string_view publicKey, std::string_view message, std::string_view signature);

// A private key read from PEM text (PKCS#8, as App Store Connect hands them out).
class PrivateKey {
public:
    // Throws CryptoError when the text holds no private key.
    explicit PrivateKey(std::string_view pem);
    ~PrivateKey();
    PrivateKey(PrivateKey&&) noexcept;
    PrivateKey(const PrivateKey&) = delete;
    PrivateKey& operator=(const PrivateKey&) = delete;

    // An elliptic-curve key on P-256.
    bool isP256() const;
    // The ES256 signature of `message`: r and s, 32 bytes each. Throws CryptoError, also
    // for a key that is not on P-256.
    std::string es256(std::string_view message) const;

private:
    void* key_;  // EVP_PKEY
};

}  // namespace Crypto
