#pragma once
// What the network-trail collector tells the application, one compact JSON line each on its
// standard output: its health, a new-owner alert, that it is ready, that the known-owners
// table failed its check.

#include "VantorCore/NetTrail/NetTrailDay.hpp"
#include "VantorCore/NetTrail/NetTrailHealth.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct NetTrailMessage {
    enum class Kind { health, alert, learned, tampered, ready };

    Kind type = Kind::ready;
    std::optional<NetTrailHealth> health;
    std::optional<NetTrailAlert> alert;
    std::optional<std::vector<std::string>> owners;  // reserved for `learned`

    // The compact JSON line, keys sorted, without its line feed; empty when it does not encode.
    std::string line() const;
    // None when the line is not a message.
    static std::optional<NetTrailMessage> parse(std::string_view line);

    friend bool operator==(const NetTrailMessage&, const NetTrailMessage&) = default;
    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("type", self.type)("health", self.health)("alert", self.alert)("owners", self.owners);
    }
};

void jsonEncode(Json::Writer& w, const NetTrailMessage::Kind& kind);
void jsonDecode(const Json::Value& v, NetTrailMessage::Kind& kind);
