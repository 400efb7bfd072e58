/*
 * Converts connection kinds to and from their text and hashes connections. Text conversion goes
 * both ways through one table, which the JSON functions reach by way of rawValue and
 * networkConnectionKind. Hashing folds the fields one after another into a running seed, and a
 * connection's hash takes in its radio details through their own hash.
 */
#include "VantorCore/Readings/NetworkConnection.hpp"

#include "VantorCore/Text/RawNames.hpp"

#include <functional>
#include <utility>

namespace {

// Encoding and decoding both read this table, so a new kind needs its row here.
constexpr std::pair<NetworkConnection::Kind, std::string_view> kindNames[] = {
    {NetworkConnection::Kind::wifi, "wifi"},
    {NetworkConnection::Kind::ethernet, "ethernet"},
    {NetworkConnection::Kind::iphone, "iphone"},
    {NetworkConnection::Kind::thunderbolt, "thunderbolt"},
    {NetworkConnection::Kind::vpn, "vpn"},
    {NetworkConnection::Kind::other, "other"},
};

template <class T> void mix(std::size_t& seed, const T& value) {
    seed ^= std::hash<T>{}(value) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

// Presence is mixed in before the value, so an absent channel and a channel of 0 feed the seed
// differently.
template <class T> void mix(std::size_t& seed, const std::optional<T>& value) {
    mix(seed, value.has_value());
    if (value) mix(seed, *value);
}

}  // namespace

std::string_view rawValue(NetworkConnection::Kind kind) { return RawNames::nameOf(kindNames, kind); }

std::optional<NetworkConnection::Kind> networkConnectionKind(std::string_view raw) {
    return RawNames::valueOf(kindNames, raw);
}

void jsonEncode(Json::Writer& w, const NetworkConnection::Kind& kind) { w.text(rawValue(kind)); }

// `kind` is assigned only after the text is recognised, so a throw leaves it as it was.
void jsonDecode(const Json::Value& v, NetworkConnection::Kind& kind) {
    auto parsed = networkConnectionKind(v.asText());
    if (!parsed) throw Json::JsonError("unknown connection kind");
    kind = *parsed;
}

std::size_t std::hash<NetworkConnection::WiFi>::operator()(const NetworkConnection::WiFi& w) const noexcept {
    std::size_t seed = 0;
    mix(seed, w.standard);
    mix(seed, w.bandGHz);
    mix(seed, w.channel);
    mix(seed, w.widthMHz);
    mix(seed, w.rssi);
    mix(seed, w.noise);
    return seed;
}

// Covers the fields that equality compares; equal connections must give equal hashes.
std::size_t std::hash<NetworkConnection>::operator()(const NetworkConnection& c) const noexcept {
    std::size_t seed = 0;
    mix(seed, c.bsdName);
    mix(seed, c.name);
    mix(seed, static_cast<int>(c.kind));
    mix(seed, c.linkBitsPerSec);
    mix(seed, c.primary);
    mix(seed, c.inBytesPerSec);
    mix(seed, c.outBytesPerSec);
    mix(seed, c.wifi);
    mix(seed, c.address);
    return seed;
}
