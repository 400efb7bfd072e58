#pragma once
// The machine's address as an outside IP-echo service sees it, with the time of the lookup.

#include "Platform/Clock.hpp"
#include "VantorCore/Json/JsonCoding.hpp"

#include <optional>
#include <string>
#include <string_view>

struct PublicAddress {
    std::string ip;      // textual IPv4 or IPv6 form, as the service gave it
    Date date{};         // time of the successful lookup

    // The IP-echo service: answers a GET with a JSON object whose "ip" is the caller's address.
    static constexpr const char* service = "https://api.ipify.org/?format=json";

    // Asks `url` once (8-second time-out, User-Agent "TavrinVantor"); nothing on any
    // failure. Blocks the calling thread; never throws.
    static std::optional<PublicAddress> fetch(const std::string& url = service);
    // The address in a response: status 200 and a JSON object whose "ip" is a valid
    // IPv4 or IPv6 address text (not trimmed); nothing otherwise.
    static std::optional<PublicAddress> fromResponse(long status, std::string_view body, Date now);

    friend bool operator==(const PublicAddress&, const PublicAddress&) = default;
    template <class Io, class Self> static void fields(Io& io, Self& self) { io("ip", self.ip)("date", self.date); }
};
