#pragma once
// The record each side of a link puts into its handshake message.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Remote {

struct RemoteHello {
    std::string name;
    std::int64_t version = 1;
    std::optional<std::string> macID;
    std::optional<std::string> pairingCode;
    std::optional<std::string> error;

    static RemoteHello make(std::string name, std::optional<std::string> macID = std::nullopt,
                            std::optional<std::string> pairingCode = std::nullopt,
                            std::optional<std::string> error = std::nullopt) {
        return RemoteHello{std::move(name), 1, std::move(macID), std::move(pairingCode), std::move(error)};
    }

    bool operator==(const RemoteHello&) const = default;

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("name", self.name)("version", self.version)("macID", self.macID)("pairingCode", self.pairingCode)(
            "error", self.error);
    }

    std::optional<std::string> encoded() const;
    // Nothing unless the bytes are a JSON object with a text name, a whole-number version and
    // text or null for each optional present. A peer's bytes: nesting deeper than 64 or more
    // than 1,000,000 values are refused before they are parsed.
    static std::optional<RemoteHello> decoded(std::string_view bytes);
};

}  // namespace Remote
