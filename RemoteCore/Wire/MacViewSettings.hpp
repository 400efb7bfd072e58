#pragma once
// What a viewer of paired machines keeps per machine or for all: the style load meters
// are drawn in, the notices it wants, facts from the last status, and where a tapped
// notice leads.

#include "RemoteCore/Wire/RemoteStatus.hpp"
#include "VantorCore/Json/JsonCoding.hpp"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

enum class LoadStyle { bars, charts, dials };

std::string_view rawValue(LoadStyle style);
std::optional<LoadStyle> loadStyleFrom(std::string_view raw);
// Coded as its word; any other word does not decode.
void jsonEncode(Json::Writer& w, const LoadStyle& style);
void jsonDecode(const Json::Value& v, LoadStyle& style);

struct LoadStyleChoice {
    bool oneForAll = false;
    std::optional<LoadStyle> shared;
    std::map<std::string, LoadStyle> perMac;

    friend bool operator==(const LoadStyleChoice&, const LoadStyleChoice&) = default;

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("oneForAll", self.oneForAll)("shared", self.shared)("perMac", self.perMac);
    }

    // The shared style when one is set for all, else the machine's own choice here, else
    // the style the machine reports (bars for none or an unknown word).
    LoadStyle style(const std::string& mac, const std::optional<std::string>& macStyle) const;
    // Sets the shared style while one is set for all, else the machine's.
    void set(LoadStyle style, const std::string& mac);
    // Per-machine choices are kept, and come back when one-for-all is switched off.
    void setOneForAll(bool on, LoadStyle style);
};

struct MacPushSettings {
    bool power = false;
    bool watchdog = false;
    std::int64_t watchdogMinutes = 0;

    friend bool operator==(const MacPushSettings&, const MacPushSettings&) = default;

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("power", self.power)("watchdog", self.watchdog)("watchdogMinutes", self.watchdogMinutes);
    }

    // First: `a` wants power notices `b` does not, or a watchdog `b` lacks or times
    // differently. Second: `b` wants power notices or a watchdog `a` does not.
    static std::pair<bool, bool> compare(const MacPushSettings& a, const MacPushSettings& b);
};

struct MacFacts {
    std::optional<std::string> vantorVersion;
    std::optional<std::string> powerKind;
    std::optional<std::string> powerName;

    friend bool operator==(const MacFacts&, const MacFacts&) = default;

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("vantorVersion", self.vantorVersion)("powerKind", self.powerKind)("powerName", self.powerName);
    }

    MacFacts() = default;
    explicit MacFacts(const RemoteStatus& status);
};

// The part of the viewer a push notice opens.
enum class PushRoute { queue, disks, mac, ai };

// The route for a notice's kind word, matched exactly; nothing for another word or none.
std::optional<PushRoute> pushRouteFor(const std::optional<std::string>& kind);
