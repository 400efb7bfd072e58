#pragma once
// Cryptography through OpenSSL: message authentication and comparison in constant time,
// digests, random bytes, X25519 key agreement and ChaCha20-Poly1305 sealing. Bytes are
// held in std::string. libcrypto is loaded by the first call (CryptoFunctions); when it
// cannot be, every call throws CryptoError naming it.

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

struct evp_pkey_st;

namespace Crypto {

// OpenSSL refused an operation (the text is OpenSSL's) or could not be loaded.
struct CryptoError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The 32-byte HMAC-SHA256 of `bytes` under `key`. Throws CryptoError.
std::string hmacSha256(std::string_view key, std::string_view bytes);

// Equal texts, compared in time that does not depend on where they differ.
bool sameSecret(std::string_view a, std::string_view b);

// The 32-byte SHA-256 of `bytes`. Throws CryptoError.
std::string sha256(std::string_view bytes);

// The 20-byte SHA-1 of `bytes`, for the protocols that fix it (the WebSocket upgrade's accept
// key); never for anything secret. Throws CryptoError.
std::string sha1(std::string_view bytes);

// `size` bytes from OpenSSL's generator. Throws CryptoError when it cannot give them.
std::string randomBytes(std::size_t size);

// An X25519 private key with its public half, both computed once. Copies share the key.
class X25519Key {
public:
    // A fresh random key. Throws CryptoError.
    static X25519Key generate();
    // The key of 32 raw private bytes; absent for any other size. Throws CryptoError
    // when OpenSSL refuses it.
    static std::optional<X25519Key> fromRaw(std::string_view raw);

    const std::string& raw() const { return raw_; }
    const std::string& publicKey() const { return public_; }

    // The 32-byte shared secret with the peer's raw public key. Throws CryptoError for
    // a public key of another size, or one whose agreement OpenSSL refuses (a small-order
    // point gives an all-zero secret, which OpenSSL does not hand out).
    std::string agree(std::string_view peerPublic) const;

private:
    std::shared_ptr<evp_pkey_st> key_;
    std::string raw_;
    std::string public_;
};

// ChaCha20-Poly1305 (RFC 8439) with a 32-byte key and a 12-byte nonce: the ciphertext
// followed by the 16-byte tag. Throws CryptoError.
std::string seal(std::string_view key, std::string_view nonce, std::string_view ad, std::string_view plaintext);
// The plaintext of a sealed message; absent when it is shorter than a tag or the tag does
// not verify. Throws CryptoError when OpenSSL cannot run the cipher at all.
std::optional<std::string> open(std::string_view key, std::string_view nonce, std::string_view ad,
                                std::string_view sealed);
// The same, in place: `message` (sealed on the way in) holds the plaintext on true; on
// false (too short, or the tag does not verify) it is emptied.
bool openInPlace(std::string_view key, std::string_view nonce, std::string_view ad, std::string& message);

}  // namespace Crypto
