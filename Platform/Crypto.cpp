#include "Platform/Crypto.hpp"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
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

struct CipherContext {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    ~CipherContext() { EVP_CIPHER_CTX_free(ctx); }
};

}  // namespace

std::string hmacSha256(std::string_view key, std::string_view bytes) {
    unsigned char code[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), bytesOf(bytes), bytes.size(), code, &length) ==
        nullptr)
        fail("HMAC-SHA256");
    return std::string(reinterpret_cast<const char*>(code), length);
}

bool sameSecret(std::string_view a, std::string_view b) {
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string sha256(std::string_view bytes) {
    std::string digest(32, '\0');
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), bytesOf(digest), &length, EVP_sha256(), nullptr) != 1) fail("SHA-256");
    return digest;
}

std::string randomBytes(std::size_t size) {
    std::string out(size, '\0');
    if (size > 0 && RAND_bytes(bytesOf(out), static_cast<int>(size)) != 1) fail("RAND_bytes");
    return out;
}

X25519Key X25519Key::generate() {
    EVP_PKEY* made = EVP_PKEY_Q_keygen(nullptr, nullptr, "X25519");
    if (made == nullptr) fail("X25519 key generation");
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
    if (c.ctx == nullptr || EVP_EncryptInit_ex(c.ctx, EVP_chacha20_poly1305(), nullptr, bytesOf(key), bytesOf(nonce)) != 1)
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
    if (c.ctx == nullptr || EVP_DecryptInit_ex(c.ctx, EVP_chacha20_poly1305(), nullptr, bytesOf(key), bytesOf(nonce)) != 1)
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
