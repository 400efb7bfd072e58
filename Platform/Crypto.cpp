#include "Platform/Crypto.hpp"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace Crypto {

namespace {

[[noreturn]] void fail(const char* what) {
    char text[256] = {};
    ERR_error_string_n(ERR_get_error(), text, sizeof text);
    ERR_clear_error();
    throw CryptoError(std::string(what) + ": " + text);
}

const unsigned char* bytesOf(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }
unsigned char* bytesOf(std::string& s) { return reinterpret_cast<unsigned char*>(s.data()); }

constexpr std::size_t tagSize = 16;

// One cipher and one digest context per thread, set up again for every message: making
// them anew each time costs as much as sealing a short message.
EVP_CIPHER_CTX* cipherContext() {
    thread_local std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                                    EVP_CIPHER_CTX_free);
    return ctx.get();
}
EVP_MD_CTX* digestContext() {
    thread_local std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    return ctx.get();
}
struct CipherContext {
    EVP_CIPHER_CTX* ctx = cipherContext();
};

// Algorithms fetched once per process: fetching by name on every call costs more than a
// whole SHA-256 of a short message. Fetched algorithms may be shared by threads.
const EVP_MD* sha256Digest() {
    static EVP_MD* md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    return md;
}
const EVP_CIPHER* chachaPoly() {
    static EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "ChaCha20-Poly1305", nullptr);
    return cipher;
}
// A key-generation context for X25519, one per thread (contexts are not shared).
EVP_PKEY_CTX* x25519Generator() {
    thread_local std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx = [] {
        std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> made(
            EVP_PKEY_CTX_new_from_name(nullptr, "X25519", nullptr), EVP_PKEY_CTX_free);
        if (made && EVP_PKEY_keygen_init(made.get()) != 1) made.reset();
        return made;
    }();
    return ctx.get();
}

}  // namespace

std::string hmacSha256(std::string_view key, std::string_view bytes) {
    // HMAC written out over the fetched digest: the one-shot form fetches its algorithms anew
    // on every call.
    constexpr std::size_t block = 64;
    std::string k = key.size() > block ? sha256(key) : std::string(key);
    k.resize(block, '\0');
    std::string inner(block, '\0'), outer(block, '\0');
    for (std::size_t i = 0; i < block; ++i) {
        inner[i] = static_cast<char>(k[i] ^ 0x36);
        outer[i] = static_cast<char>(k[i] ^ 0x5c);
    }
    inner.append(bytes);
    outer += sha256(inner);
    return sha256(outer);
}

bool sameSecret(std::string_view a, std::string_view b) {
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string sha256(std::string_view bytes) {
    std::string digest(32, '\0');
    unsigned int length = 0;
    EVP_MD_CTX* ctx = digestContext();
    if (sha256Digest() == nullptr || ctx == nullptr || EVP_DigestInit_ex(ctx, sha256Digest(), nullptr) != 1 ||
        EVP_DigestUpdate(ctx, bytes.data(), bytes.size()) != 1 || EVP_DigestFinal_ex(ctx, bytesOf(digest), &length) != 1)
        fail("SHA-256");
    return digest;
}

std::string randomBytes(std::size_t size) {
    std::string out(size, '\0');
    if (size > 0 && RAND_bytes(bytesOf(out), static_cast<int>(size)) != 1) fail("RAND_bytes");
    return out;
}

X25519Key X25519Key::generate() {
    EVP_PKEY* made = nullptr;
    if (x25519Generator() == nullptr || EVP_PKEY_keygen(x25519Generator(), &made) != 1) fail("X25519 key generation");
    X25519Key key;
    key.key_.reset(made, EVP_PKEY_free);
    key.raw_.assign(32, '\0');
    key.public_.assign(32, '\0');
    std::size_t length = 32;
    if (EVP_PKEY_get_raw_private_key(made, bytesOf(key.raw_), &length) != 1 || length != 32) fail("X25519 private key");
    length = 32;
    if (EVP_PKEY_get_raw_public_key(made, bytesOf(key.public_), &length) != 1 || length != 32) fail("X25519 public key");
    return key;
}

std::optional<X25519Key> X25519Key::fromRaw(std::string_view raw) {
    if (raw.size() != 32) return std::nullopt;
    EVP_PKEY* made = EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, bytesOf(raw), raw.size());
    if (made == nullptr) fail("X25519 private key");
    X25519Key key;
    key.key_.reset(made, EVP_PKEY_free);
    key.raw_ = std::string(raw);
    key.public_.assign(32, '\0');
    std::size_t length = 32;
    if (EVP_PKEY_get_raw_public_key(made, bytesOf(key.public_), &length) != 1 || length != 32) fail("X25519 public key");
    return key;
}

std::string X25519Key::agree(std::string_view peerPublic) const {
    if (peerPublic.size() != 32) throw CryptoError("X25519: a public key has 32 bytes, not " +
                                                   std::to_string(peerPublic.size()));
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> peer(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, bytesOf(peerPublic), peerPublic.size()), EVP_PKEY_free);
    if (!peer) fail("X25519 public key");
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new(key_.get(), nullptr),
                                                                     EVP_PKEY_CTX_free);
    if (!ctx || EVP_PKEY_derive_init(ctx.get()) != 1 || EVP_PKEY_derive_set_peer(ctx.get(), peer.get()) != 1)
        fail("X25519");
    std::string secret(32, '\0');
    std::size_t length = 32;
    if (EVP_PKEY_derive(ctx.get(), bytesOf(secret), &length) != 1 || length != 32) fail("X25519");
    return secret;
}

std::string seal(std::string_view key, std::string_view nonce, std::string_view ad, std::string_view plaintext) {
    if (key.size() != 32 || nonce.size() != 12) throw CryptoError("ChaCha20-Poly1305: wrong key or nonce size");
    CipherContext c;
    std::string out(plaintext.size() + tagSize, '\0');
    int length = 0;
    if (c.ctx == nullptr || EVP_EncryptInit_ex(c.ctx, chachaPoly(), nullptr, bytesOf(key), bytesOf(nonce)) != 1)
        fail("ChaCha20-Poly1305");
    if (!ad.empty() && EVP_EncryptUpdate(c.ctx, nullptr, &length, bytesOf(ad), static_cast<int>(ad.size())) != 1)
        fail("ChaCha20-Poly1305");
    if (!plaintext.empty() &&
        EVP_EncryptUpdate(c.ctx, bytesOf(out), &length, bytesOf(plaintext), static_cast<int>(plaintext.size())) != 1)
        fail("ChaCha20-Poly1305");
    if (EVP_EncryptFinal_ex(c.ctx, bytesOf(out) + plaintext.size(), &length) != 1) fail("ChaCha20-Poly1305");
    if (EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_AEAD_GET_TAG, tagSize, bytesOf(out) + plaintext.size()) != 1)
        fail("ChaCha20-Poly1305");
    return out;
}

std::optional<std::string> open(std::string_view key, std::string_view nonce, std::string_view ad,
                                std::string_view sealed) {
    if (key.size() != 32 || nonce.size() != 12) throw CryptoError("ChaCha20-Poly1305: wrong key or nonce size");
    if (sealed.size() < tagSize) return std::nullopt;
    const std::size_t size = sealed.size() - tagSize;
    std::string tag(sealed.substr(size));
    CipherContext c;
    std::string out(size, '\0');
    int length = 0;
    if (c.ctx == nullptr || EVP_DecryptInit_ex(c.ctx, chachaPoly(), nullptr, bytesOf(key), bytesOf(nonce)) != 1)
        fail("ChaCha20-Poly1305");
    if (!ad.empty() && EVP_DecryptUpdate(c.ctx, nullptr, &length, bytesOf(ad), static_cast<int>(ad.size())) != 1)
        fail("ChaCha20-Poly1305");
    if (size > 0 && EVP_DecryptUpdate(c.ctx, bytesOf(out), &length, bytesOf(sealed), static_cast<int>(size)) != 1)
        fail("ChaCha20-Poly1305");
    if (EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_AEAD_SET_TAG, tagSize, bytesOf(tag)) != 1) fail("ChaCha20-Poly1305");
    if (EVP_DecryptFinal_ex(c.ctx, bytesOf(out) + size, &length) != 1) {
        ERR_clear_error();
        return std::nullopt;
    }
    return out;
}

}  // namespace Crypto
