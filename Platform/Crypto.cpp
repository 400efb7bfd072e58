/*
 * Computes digests, HMACs, random bytes, X25519 secrets and ChaCha20-Poly1305 messages through the
 * OpenSSL function table that openssl() returns. Working contexts belong to one thread and are
 * reused from call to call, while fetched algorithms are shared by the whole process. A library
 * call that fails ends in fail(), which throws CryptoError; a sealed message whose tag does not
 * match is an ordinary result instead, given back as false or nullopt.
 */
#include "Platform/Crypto.hpp"

#include "Platform/CryptoFunctions.hpp"

#include <array>
#include <cstring>

namespace Crypto {

namespace {

// Reports the oldest error in OpenSSL's per-thread queue, then empties the queue so that a later
// failure on this thread does not show a stale reason.
[[noreturn]] void fail(const char* what) {
    const CryptoFunctions& api = openssl();
    char text[256] = {};
    api.errErrorStringN(api.errGetError(), text, sizeof text);
    api.errClearError();
    throw CryptoError(std::string(what) + ": " + text);
}

const unsigned char* bytesOf(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }
unsigned char* bytesOf(std::string& s) { return reinterpret_cast<unsigned char*>(s.data()); }

constexpr std::size_t tagSize = 16;

// One cipher and one digest context per thread, set up again for every message: making
// them anew each time costs as much as sealing a short message.
EVP_CIPHER_CTX* cipherContext(const CryptoFunctions& api) {
    // Made on the thread's first use and freed when the thread ends. If making it fails, the null
    // stays for that thread, so callers check for it.
    thread_local std::unique_ptr<EVP_CIPHER_CTX, decltype(CryptoFunctions::evpCipherCtxFree)> ctx(
        api.evpCipherCtxNew(), api.evpCipherCtxFree);
    return ctx.get();
}
EVP_MD_CTX* digestContext(const CryptoFunctions& api) {
    thread_local std::unique_ptr<EVP_MD_CTX, decltype(CryptoFunctions::evpMdCtxFree)> ctx(api.evpMdCtxNew(),
                                                                                        api.evpMdCtxFree);
    return ctx.get();
}

// Algorithms fetched once per process: fetching by name on every call costs more than a
// whole SHA-256 of a short message. Fetched algorithms may be shared by threads.
const EVP_MD* sha256Digest(const CryptoFunctions& api) {
    // The static is initialised once even when threads race here. A failed fetch leaves null for
    // the rest of the process, which digestOf turns into an exception.
    static EVP_MD* md = api.evpMdFetch(nullptr, "SHA256", nullptr);
    return md;
}
const EVP_MD* sha1Digest(const CryptoFunctions& api) {
    static EVP_MD* md = api.evpMdFetch(nullptr, "SHA1", nullptr);
    return md;
}
const EVP_CIPHER* chachaPoly(const CryptoFunctions& api) {
    static EVP_CIPHER* cipher = api.evpCipherFetch(nullptr, "ChaCha20-Poly1305", nullptr);
    return cipher;
}
// A key-generation context for X25519, one per thread (contexts are not shared).
EVP_PKEY_CTX* x25519Generator(const CryptoFunctions& api) {
    using Context = std::unique_ptr<EVP_PKEY_CTX, decltype(CryptoFunctions::evpPkeyCtxFree)>;
    thread_local Context ctx = [&api] {
        Context made(api.evpPkeyCtxNewFromName(nullptr, "X25519", nullptr), api.evpPkeyCtxFree);
        // A context that could not be initialised is dropped, so generate() has only null to check
        // for.
        if (made && api.evpPkeyKeygenInit(made.get()) != 1) made.reset();
        return made;
    }();
    return ctx.get();
}

// The `size`-byte digest of `bytes` under `md` (named `name` in errors).
std::string digestOf(const CryptoFunctions& api, const EVP_MD* md, std::size_t size, std::string_view bytes,
                     const char* name) {
    // `size` must match the algorithm's output length (32 for SHA-256, 20 for SHA-1), because the
    // final call writes that many bytes into this buffer.
    std::string digest(size, '\0');
    unsigned int length = 0;
    EVP_MD_CTX* ctx = digestContext(api);
    // The null checks come first, and the chain stops at the first failure. Initialising also
    // discards whatever an earlier, unfinished message left in the reused context.
    if (md == nullptr || ctx == nullptr || api.evpDigestInitEx(ctx, md, nullptr) != 1 ||
        api.evpDigestUpdate(ctx, bytes.data(), bytes.size()) != 1 || api.evpDigestFinalEx(ctx, bytesOf(digest), &length) != 1)
        fail(name);
    return digest;
}

}  // namespace

std::string hmacSha256(std::string_view key, std::string_view bytes) {
    // HMAC written out over the fetched digest: the one-shot form fetches its algorithms anew
    // on every call.
    constexpr std::size_t block = 64;
    // A 100-byte key becomes its 32-byte digest and is then padded with 32 zero bytes; a key of
    // exactly 64 bytes is used as it is.
    std::string k = key.size() > block ? sha256(key) : std::string(key);
    k.resize(block, '\0');
    std::string inner(block, '\0'), outer(block, '\0');
    for (std::size_t i = 0; i < block; ++i) {
        inner[i] = static_cast<char>(k[i] ^ 0x36);
        outer[i] = static_cast<char>(k[i] ^ 0x5c);
    }
    inner.append(bytes);
    // The outer hash covers 96 bytes: the 64-byte outer pad and the 32-byte inner digest.
    outer += sha256(inner);
    return sha256(outer);
}

bool sameSecret(std::string_view a, std::string_view b) {
    // The sizes must be equal before the comparison, which reads a.size() bytes from both. Its
    // time does not depend on where the contents differ, but a difference in length shows at once.
    return a.size() == b.size() && openssl().cryptoMemcmp(a.data(), b.data(), a.size()) == 0;
}

std::string sha256(std::string_view bytes) {
    const CryptoFunctions& api = openssl();
    return digestOf(api, sha256Digest(api), 32, bytes, "SHA-256");
}

std::string sha1(std::string_view bytes) {
    const CryptoFunctions& api = openssl();
    return digestOf(api, sha1Digest(api), 20, bytes, "SHA-1");
}

std::string randomBytes(std::size_t size) {
    const CryptoFunctions& api = openssl();
    std::string out(size, '\0');
    // For size 0 the generator is not called and the result is empty.
    if (size > 0 && api.randBytes(bytesOf(out), static_cast<int>(size)) != 1) fail("RAND_bytes");
    return out;
}

X25519Key X25519Key::generate() {
    const CryptoFunctions& api = openssl();
    EVP_PKEY* made = nullptr;
    EVP_PKEY_CTX* generator = x25519Generator(api);
    if (generator == nullptr || api.evpPkeyKeygen(generator, &made) != 1) fail("X25519 key generation");
    X25519Key key;
    // Ownership passes to key_ before the calls below, so an exception from them still frees the
    // key.
    key.key_.reset(made, api.evpPkeyFree);
    key.raw_.assign(32, '\0');
    key.public_.assign(32, '\0');
    // `length` goes in as the room in the buffer and comes back as the bytes written, so it is set
    // again before the second call.
    std::size_t length = 32;
    if (api.evpPkeyGetRawPrivateKey(made, bytesOf(key.raw_), &length) != 1 || length != 32) fail("X25519 private key");
    length = 32;
    if (api.evpPkeyGetRawPublicKey(made, bytesOf(key.public_), &length) != 1 || length != 32) fail("X25519 public key");
    return key;
}

std::optional<X25519Key> X25519Key::fromRaw(std::string_view raw) {
    // A wrong size is the caller's to handle and gives nullopt; a failure inside the library
    // throws.
    if (raw.size() != 32) return std::nullopt;
    const CryptoFunctions& api = openssl();
    EVP_PKEY* made = api.evpPkeyNewRawPrivateKey(EVP_PKEY_X25519, nullptr, bytesOf(raw), raw.size());
    if (made == nullptr) fail("X25519 private key");
    X25519Key key;
    key.key_.reset(made, api.evpPkeyFree);
    key.raw_ = std::string(raw);
    key.public_.assign(32, '\0');
    std::size_t length = 32;
    // The public half is derived from the private bytes, so the 32 raw bytes are enough to restore
    // the whole pair.
    if (api.evpPkeyGetRawPublicKey(made, bytesOf(key.public_), &length) != 1 || length != 32) fail("X25519 public key");
    return key;
}

std::string X25519Key::agree(std::string_view peerPublic) const {
    if (peerPublic.size() != 32) throw CryptoError("X25519: a public key has 32 bytes, not " +
                                                   std::to_string(peerPublic.size()));
    const CryptoFunctions& api = openssl();
    std::unique_ptr<EVP_PKEY, decltype(CryptoFunctions::evpPkeyFree)> peer(
        api.evpPkeyNewRawPublicKey(EVP_PKEY_X25519, nullptr, bytesOf(peerPublic), peerPublic.size()), api.evpPkeyFree);
    if (!peer) fail("X25519 public key");
    std::unique_ptr<EVP_PKEY_CTX, decltype(CryptoFunctions::evpPkeyCtxFree)> ctx(api.evpPkeyCtxNew(key_.get(), nullptr),
                                                                                 api.evpPkeyCtxFree);
    if (!ctx || api.evpPkeyDeriveInit(ctx.get()) != 1 || api.evpPkeyDeriveSetPeer(ctx.get(), peer.get()) != 1)
        fail("X25519");
    std::string secret(32, '\0');
    std::size_t length = 32;
    // OpenSSL also reports failure here when the peer's key would lead to an all-zero secret, so
    // such a key ends in an exception.
    if (api.evpPkeyDerive(ctx.get(), bytesOf(secret), &length) != 1 || length != 32) fail("X25519");
    return secret;
}

// The result is the ciphertext, as long as the plaintext, followed by the 16-byte tag: 5 bytes
// seal to 21. The nonce is not part of it, so the opener must know it, and the caller must never
// use one nonce twice with the same key.
std::string seal(std::string_view key, std::string_view nonce, std::string_view ad, std::string_view plaintext) {
    if (key.size() != 32 || nonce.size() != 12) throw CryptoError("ChaCha20-Poly1305: wrong key or nonce size");
    const CryptoFunctions& api = openssl();
    EVP_CIPHER_CTX* ctx = cipherContext(api);
    std::string out(plaintext.size() + tagSize, '\0');
    int length = 0;
    if (ctx == nullptr || api.evpEncryptInitEx(ctx, chachaPoly(api), nullptr, bytesOf(key), bytesOf(nonce)) != 1)
        fail("ChaCha20-Poly1305");
    // A null output buffer marks the bytes as associated data: the tag covers them, but they are
    // not in the result. They must go in before the plaintext.
    if (!ad.empty() && api.evpEncryptUpdate(ctx, nullptr, &length, bytesOf(ad), static_cast<int>(ad.size())) != 1)
        fail("ChaCha20-Poly1305");
    if (!plaintext.empty() &&
        api.evpEncryptUpdate(ctx, bytesOf(out), &length, bytesOf(plaintext), static_cast<int>(plaintext.size())) != 1)
        fail("ChaCha20-Poly1305");
    // This adds no ciphertext for a stream cipher but completes the tag, which can be fetched only
    // afterwards.
    if (api.evpEncryptFinalEx(ctx, bytesOf(out) + plaintext.size(), &length) != 1) fail("ChaCha20-Poly1305");
    if (api.evpCipherCtxCtrl(ctx, EVP_CTRL_AEAD_GET_TAG, tagSize, bytesOf(out) + plaintext.size()) != 1)
        fail("ChaCha20-Poly1305");
    return out;
}

std::optional<std::string> open(std::string_view key, std::string_view nonce, std::string_view ad,
                                std::string_view sealed) {
    // Works on a copy, since openInPlace overwrites its message and empties it on failure.
    std::string message(sealed);
    if (!openInPlace(key, nonce, ad, message)) return std::nullopt;
    return message;
}

bool openInPlace(std::string_view key, std::string_view nonce, std::string_view ad, std::string& message) {
    if (key.size() != 32 || nonce.size() != 12) throw CryptoError("ChaCha20-Poly1305: wrong key or nonce size");
    // Too short to hold even a tag. An empty plaintext still seals to 16 bytes, which passes this
    // check and has its tag verified below.
    if (message.size() < tagSize) {
        message.clear();
        return false;
    }
    const CryptoFunctions& api = openssl();
    const std::size_t size = message.size() - tagSize;
    std::array<unsigned char, tagSize> tag{};
    // For a 21-byte message, size is 5 and the tag is bytes 5 to 20.
    std::memcpy(tag.data(), message.data() + size, tagSize);
    EVP_CIPHER_CTX* ctx = cipherContext(api);
    int length = 0;
    if (ctx == nullptr || api.evpDecryptInitEx(ctx, chachaPoly(api), nullptr, bytesOf(key), bytesOf(nonce)) != 1)
        fail("ChaCha20-Poly1305");
    if (!ad.empty() && api.evpDecryptUpdate(ctx, nullptr, &length, bytesOf(ad), static_cast<int>(ad.size())) != 1)
        fail("ChaCha20-Poly1305");
    // OpenSSL deciphers in place when both buffers are the same.
    if (size > 0 && api.evpDecryptUpdate(ctx, bytesOf(message), &length, bytesOf(message), static_cast<int>(size)) != 1)
        fail("ChaCha20-Poly1305");
    // The expected tag must be set before the final call, which compares it with the computed one.
    if (api.evpCipherCtxCtrl(ctx, EVP_CTRL_AEAD_SET_TAG, tagSize, tag.data()) != 1) fail("ChaCha20-Poly1305");
    // The message already holds deciphered but unverified bytes here, so a mismatch empties it and
    // the caller never receives them. The queued error is cleared because this outcome does not go
    // through fail().
    if (api.evpDecryptFinalEx(ctx, bytesOf(message) + size, &length) != 1) {
        api.errClearError();
        message.clear();
        return false;
    }
    // Cuts off the tag, leaving only the plaintext.
    message.resize(size);
    return true;
}

}  // namespace Crypto
