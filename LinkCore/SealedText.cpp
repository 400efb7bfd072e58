/*
 * Seals and opens short texts, turning a wrong key size, bad base64 or a cryptographic error into
 * an empty result instead of an exception.
 */
#include "LinkCore/SealedText.hpp"

#include "Platform/Base64.hpp"
#include "Platform/Crypto.hpp"

namespace SealedText {

namespace {

constexpr std::size_t keySize = 32;
constexpr std::size_t nonceSize = 12;
constexpr std::size_t tagSize = 16;

}  // namespace

std::optional<std::string> seal(std::string_view plaintext, std::string_view key) {
    if (key.size() != keySize) return std::nullopt;
    try {
        // A nonce must not repeat under one key with this cipher, so each call draws a new one and
        // puts it in front for open() to find.
        std::string nonce = Crypto::randomBytes(nonceSize);
        return Base64::encoded(nonce + Crypto::seal(key, nonce, {}, plaintext));
    } catch (const Crypto::CryptoError&) {
        return std::nullopt;
    }
}

std::optional<std::string> open(std::string_view text, std::string_view key) {
    if (key.size() != keySize) return std::nullopt;
    std::optional<std::string> box = Base64::decoded(text);
    // 12 + 16 = 28 bytes is the box of an empty plaintext, the shortest that can be valid; the
    // check also keeps both substr calls in range.
    if (!box || box->size() < nonceSize + tagSize) return std::nullopt;
    try {
        std::string_view b(*box);
        return Crypto::open(key, b.substr(0, nonceSize), {}, b.substr(nonceSize));
    } catch (const Crypto::CryptoError&) {
        return std::nullopt;
    }
}

}  // namespace SealedText
