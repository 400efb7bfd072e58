// The sealed text shared by live progress and push boxes.

#include "Platform/Base64.hpp"
#include "Platform/Crypto.hpp"
#include "RemoteCore/Wire/LiveProgress.hpp"
#include "VantorCore/Json/JsonValue.hpp"

namespace SealedBox {

namespace {

constexpr std::size_t nonceSize = 12;
constexpr std::size_t tagSize = 16;

}  // namespace

std::optional<std::string> sealBytes(std::string_view json, std::string_view key) {
    if (key.size() != keySize) return std::nullopt;
    try {
        std::string nonce = Crypto::randomBytes(nonceSize);
        return Base64::encoded(nonce + Crypto::seal(key, nonce, {}, json));
    } catch (const Crypto::CryptoError&) {
        return std::nullopt;  // no cipher, no sealed text: the caller sends nothing
    }
}

std::optional<std::string> openBytes(std::string_view text, std::string_view key) {
    if (key.size() != keySize) return std::nullopt;
    std::optional<std::string> box = Base64::decoded(text);
    if (!box || box->size() < nonceSize + tagSize) return std::nullopt;
    // Only the one text a box encodes to: a changed character in the unused bits before the padding
    // leaves the bytes as they were, and the text must not open all the same.
    if (Base64::encoded(*box) != text) return std::nullopt;
    std::optional<std::string> json;
    try {
        std::string_view all(*box);
        json = Crypto::open(key, all.substr(0, nonceSize), {}, all.substr(nonceSize));
    } catch (const Crypto::CryptoError&) {
        return std::nullopt;  // a box that cannot be opened here is a box that does not open
    }
    if (!json || !Json::withinWireBounds(*json)) return std::nullopt;
    return json;
}

}  // namespace SealedBox
