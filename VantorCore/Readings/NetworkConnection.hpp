#pragma once
// One active network link as the owner sees it: its kind and name, speed, whether it is
// the primary link, its byte rates, radio details and IPv4 address.

#include "VantorCore/Json/JsonCoding.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

struct NetworkConnection {
    enum class Kind { wifi, ethernet, iphone, thunderbolt, vpn, other };

    // Radio details of the Wi-Fi link; every field may be unknown.
    struct WiFi {
        std::optional<std::string> standard;  // "802.11a/b/g", "Wi-Fi 4" … "Wi-Fi 7"
        std::optional<std::string> bandGHz;   // "2.4", "5" or "6"
        std::optional<int> channel;
        std::optional<int> widthMHz;          // 20, 40, 80 or 160
        std::optional<int> rssi;              // dBm
        std::optional<int> noise;             // dBm

        friend bool operator==(const WiFi&, const WiFi&) = default;
        template <class Io, class Self> static void fields(Io& io, Self& self) {
            io("standard", self.standard)("bandGHz", self.bandGHz)("channel", self.channel)(
                "widthMHz", self.widthMHz)("rssi", self.rssi)("noise", self.noise);
        }
    };

    std::string bsdName;                     // the kernel's name of the link
    std::string name;                        // the name shown to the owner
    Kind kind = Kind::other;
    std::optional<double> linkBitsPerSec;
    bool primary = false;                    // carries the default route
    double inBytesPerSec = 0;
    double outBytesPerSec = 0;
    std::optional<WiFi> wifi;
    std::optional<std::string> address;      // first IPv4 address, dotted

    friend bool operator==(const NetworkConnection&, const NetworkConnection&) = default;
    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("bsdName", self.bsdName)("name", self.name)("kind", self.kind)("linkBitsPerSec", self.linkBitsPerSec)(
            "primary", self.primary)("inBytesPerSec", self.inBytesPerSec)("outBytesPerSec", self.outBytesPerSec)(
            "wifi", self.wifi)("address", self.address);
    }
};

std::string_view rawValue(NetworkConnection::Kind kind);
// Exactly the six raw values; anything else is absent.
std::optional<NetworkConnection::Kind> networkConnectionKind(std::string_view raw);

void jsonEncode(Json::Writer& w, const NetworkConnection::Kind& kind);
// Throws JsonError on any other text.
void jsonDecode(const Json::Value& v, NetworkConnection::Kind& kind);

template <> struct std::hash<NetworkConnection::WiFi> {
    std::size_t operator()(const NetworkConnection::WiFi& w) const noexcept;
};
template <> struct std::hash<NetworkConnection> {
    std::size_t operator()(const NetworkConnection& c) const noexcept;
};
