#include "VantorCore/NetTrail/VPNDrop.hpp"

#include "VantorCore/Text/RawNames.hpp"

#include <charconv>
#include <chrono>

// Named, so that a build that joins files keeps these apart from other files' helpers.
namespace vpnDropNames {

using Cause = VPNDrop::Cause;

constexpr std::pair<Cause, std::string_view> causeNames[] = {
    {Cause::sleep, "sleep"}, {Cause::network, "network"}, {Cause::quiet, "quiet"}, {Cause::unknown, "unknown"}};

// 2001-01-01 00:00:00 UTC in seconds since 1970.
constexpr std::chrono::seconds referenceEpoch{978307200};

}  // namespace vpnDropNames

std::string_view rawValue(VPNDrop::Cause cause) { return RawNames::nameOf(vpnDropNames::causeNames, cause); }

std::optional<VPNDrop::Cause> vpnDropCause(std::string_view text) {
    return RawNames::valueOf(vpnDropNames::causeNames, text);
}

void jsonEncode(Json::Writer& w, const VPNDrop::Cause& cause) { w.text(rawValue(cause)); }

void jsonDecode(const Json::Value& v, VPNDrop::Cause& cause) {
    auto parsed = vpnDropCause(v.asText());
    if (!parsed) throw Json::JsonError("unknown drop cause");
    cause = *parsed;
}

std::string VPNDrop::id() const {
    // Whole seconds and the fraction apart, so that no rounding creeps into the fraction.
    auto since = date.time_since_epoch() - vpnDropNames::referenceEpoch;
    auto whole = std::chrono::floor<std::chrono::seconds>(since);
    double seconds = static_cast<double>(whole.count()) + std::chrono::duration<double>(since - whole).count();
    char buffer[64];
    // Written out in full, never with an exponent, as the shortest that reads back the same.
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed);
    std::string text(buffer, error == std::errc() ? end : buffer);
    if (text.find_first_of(".eEn") == std::string::npos) text += ".0";  // "n": nan and inf stay as they are
    return text + " " + name;
}
