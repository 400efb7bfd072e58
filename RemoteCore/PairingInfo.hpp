#pragma once
// The pairing link a new device scans or pastes: this machine's id, name, static public key
// and a one-time code, as scheme://pair?v=1&id=…&name=…&key=…&code=….

#include "RemoteCore/LinkFlavor.hpp"

#include <optional>
#include <string>

namespace Remote {

struct PairingInfo {
    std::string macID;
    std::string macName;
    std::string key;  // 32 raw bytes
    std::string code;

    bool operator==(const PairingInfo&) const = default;

    std::string link() const { return link(LinkFlavor::main.scheme); }
    std::string link(const std::string& scheme) const;
    // Nothing when `url` is not a pairing link of `flavor`.
    static std::optional<PairingInfo> parse(const std::string& url, const LinkFlavor& flavor);
};

}  // namespace Remote
