#pragma once
// Paired demonstration devices in the remote folder in force, made the way real devices
// pair (a pairing opened, then taken at once with its code), and the push registration of
// a demonstration phone. Nothing here reaches a device or the relay.

#include "LinkCore/RemotePushRegistration.hpp"

#include <optional>
#include <string>

namespace Render::DemoDevices {

// A device's 32-byte key: one byte value repeated.
std::string key(char byte);
// Pairs the device `name` with the key of `byte`; false when the folder took no pairing.
bool pair(const std::string& name, char byte);
// The id (the key's base64url text) of the first paired device of this name.
std::optional<std::string> firstNamed(const std::string& name);
// A phone in Russian that takes load, disk and command notices (after 5 minutes) in the
// production environment, under a demonstration token; every other switch absent.
RemotePushRegistration phonePushes();

}  // namespace Render::DemoDevices
