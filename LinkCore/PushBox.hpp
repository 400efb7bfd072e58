#pragma once
// A push message sealed for one device: the sealed text of its JSON (SealedBox) under the
// device's 32-byte key. Failures give nothing and are not logged.

#include "LinkCore/PushMessage.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace PushBox {

// Nothing when the key is not 32 bytes.
std::optional<std::string> seal(const PushMessage& message, std::string_view key);
// Nothing for a key not 32 bytes, text that is not strict padded base64, a box shorter than
// 28 bytes, a tag that does not verify, or JSON that is not a push message.
std::optional<PushMessage> open(std::string_view text, std::string_view key);
std::string newKey();
// The relay's push address for the Mac with this id.
std::string relayURL(const std::string& macID);

}  // namespace PushBox
