#pragma once
// The internet guard's words for one probe's outcome, a link's health and a switch of
// the link in use. In JSON each enumeration is its case name.

#include "Platform/Clock.hpp"
#include "VantorCore/Json/JsonCoding.hpp"

#include <optional>
#include <string>
#include <string_view>

// The outcome of one probe of one link. Probes give ok, failed and portal; absent comes
// from the presence of the link's interface.
enum class NetGuardResult { ok, failed, portal, absent };

// What the engine believes of a link. down, portal and absent make it leave the link.
enum class NetGuardHealth { unknown, ok, suspect, down, portal, absent };

std::string_view rawValue(NetGuardResult result);
std::string_view rawValue(NetGuardHealth health);
// Throw JsonError on any text but the case names.
void jsonEncode(Json::Writer& w, const NetGuardResult& result);
void jsonDecode(const Json::Value& v, NetGuardResult& result);
void jsonEncode(Json::Writer& w, const NetGuardHealth& health);
void jsonDecode(const Json::Value& v, NetGuardHealth& health);

// One decision of the engine.
struct NetGuardEvent {
    enum class Kind { failover, back, manual, allDown, restored };

    Kind kind = Kind::failover;
    std::optional<std::string> from;  // the link in use before
    std::optional<std::string> to;    // the link in use afterwards
    std::optional<NetGuardResult> why;  // why the previous link was left (failover only)
    Date date{};

    bool operator==(const NetGuardEvent&) const = default;

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("kind", self.kind)("from", self.from)("to", self.to)("why", self.why)("date", self.date);
    }
};

std::string_view rawValue(NetGuardEvent::Kind kind);
void jsonEncode(Json::Writer& w, const NetGuardEvent::Kind& kind);
void jsonDecode(const Json::Value& v, NetGuardEvent::Kind& kind);
