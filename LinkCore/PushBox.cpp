#include "LinkCore/PushBox.hpp"

#include "LinkCore/SealedText.hpp"
#include "Platform/Crypto.hpp"
#include "RemoteCore/VantorRelayURL.hpp"
#include "VantorCore/Json/JsonCoding.hpp"

namespace PushBox {

std::optional<std::string> seal(const PushMessage& message, std::string_view key) {
    if (key.size() != 32) return std::nullopt;
    std::optional<std::string> json = Json::toJson(message, Json::Form::wire);
    if (!json) return std::nullopt;
    return SealedText::seal(*json, key);
}

std::optional<PushMessage> open(std::string_view text, std::string_view key) {
    std::optional<std::string> json = SealedText::open(text, key);
    if (!json) return std::nullopt;
    return Json::fromJson<PushMessage>(*json, Json::Form::wire);
}

std::string newKey() { return Crypto::randomBytes(32); }

std::string relayURL(const std::string& macID) { return Remote::VantorRelayURL::push(macID); }

}  // namespace PushBox
