/*
 * Seals and opens push messages through SealedBox, makes keys of the size that box uses, and
 * builds the relay's push address from a machine id.
 */
#include "LinkCore/PushBox.hpp"

#include "Platform/Crypto.hpp"
#include "RemoteCore/VantorRelayURL.hpp"
#include "RemoteCore/Wire/LiveProgress.hpp"

namespace PushBox {

std::optional<std::string> seal(const PushMessage& message, std::string_view key) {
    return SealedBox::seal(message, key);
}

std::optional<PushMessage> open(std::string_view text, std::string_view key) {
    return SealedBox::open<PushMessage>(text, key);
}

// Raw bytes; a registration holds its key as base64.
std::string newKey() { return Crypto::randomBytes(SealedBox::keySize); }

std::string relayURL(const std::string& macID) { return Remote::VantorRelayURL::push(macID); }

}  // namespace PushBox
