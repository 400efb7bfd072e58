/*
 * Registers made-up devices through RemoteIdentity's own pairing calls, looks them up by name and
 * fills in a phone's push settings.
 */
#include "Tavrin_Kelvane/Render/DemoDevices.hpp"

#include "LinkCore/RemoteIdentity.hpp"

namespace Render::DemoDevices {

// Give each device its own byte: the id comes from the key, so a repeated byte repeats the id.
std::string key(char byte) { return std::string(32, byte); }

bool pair(const std::string& name, char byte) {
    Remote::PairingInfo pairing;
    try {
        pairing = RemoteIdentity::newPairing();
    } catch (const RemoteIdentity::Error&) {
        return false;
    }
    // Uses the code of the pairing opened just above, so no one has to type it.
    return RemoteIdentity::authorize(key(byte), Remote::RemoteHello::make(name, std::nullopt, pairing.code));
}

std::optional<std::string> firstNamed(const std::string& name) {
    for (const RemoteIdentity::Device& device : RemoteIdentity::devices())
        if (device.name == name) return device.id();
    return std::nullopt;
}

RemotePushRegistration phonePushes() {
    RemotePushRegistration r;
    r.token = "7c2e94a1d05b3f68";
    r.environment = "production";
    r.language = "ru";
    r.load = true;
    r.disk = true;
    r.commands = true;
    r.commandMinutes = 5;
    return r;
}

}  // namespace Render::DemoDevices
