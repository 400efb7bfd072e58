#pragma once
// One secret in the desktop's Secret Service (org.freedesktop.secrets on the session bus),
// spoken over Platform/SdBus: found by its attributes, made on first use. It never asks
// the owner anything: an item or collection that is locked, or any step that would need
// a prompt, is refused, as are a missing bus or service and a deadline passed. The secret
// travels in a "plain" session; the messages that carry it are marked sensitive.

#include <functional>
#include <map>
#include <stdexcept>
#include <string>

namespace SecretService {

// The service refused, was not there or did not answer in time; the text says which.
struct SecretServiceError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Item {
    std::map<std::string, std::string> attributes;
    std::string label;
};

// The secret of the first unlocked item with the item's attributes; when there is none
// (and no locked one), a new item in the default collection holding `make()`. All within
// `seconds`. Throws SecretServiceError.
std::string readOrMake(const std::string& busAddress, const Item& item, const std::function<std::string()>& make,
                       double seconds = 5);

// The session bus of this login: DBUS_SESSION_BUS_ADDRESS, else the user's bus socket
// under XDG_RUNTIME_DIR; empty when neither is there.
std::string sessionBusAddress();

}  // namespace SecretService
