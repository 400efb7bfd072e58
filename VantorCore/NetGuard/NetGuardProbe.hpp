#pragma once
// Whether one link reaches the internet, probed through that link alone: a TCP handshake
// with public resolvers, and, when asked or when they do not answer, the check page of a
// sign-in (captive portal) service.

#include "VantorCore/NetGuard/NetGuardEvent.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace NetGuardProbe {

// The check page's host: "captive.apple.com". Each portal check contacts it.
inline constexpr std::string_view defaultPortalHost = "captive.apple.com";

struct Options {
    std::vector<std::string> hosts;  // resolver addresses raced on port 443; empty: the latency probe's
    // Name or IPv4 address, ":port" optional (80 without); empty: no page is asked.
    std::string portalHost = std::string(defaultPortalHost);
};

// What a reply of the check page says: true a sign-in page, false no portal (the page
// answered "Success"), nothing when the reply does not tell (yet). Only the first 2048
// bytes are judged.
std::optional<bool> verdict(std::string_view reply);

// Asks the check page through `interface`: at most `timeout` seconds for the name lookup,
// the connection and the reply together. Nothing at once when the interface does not
// exist, and nothing when no usable answer came.
std::optional<bool> signInPage(const std::string& interface, double timeout, const std::string& portalHost);

// ok, failed or portal (never absent). A working link with `portal` false costs one TCP
// handshake and no HTTP request.
NetGuardResult check(const std::string& interface, bool portal, double timeout, const Options& options = {});

}  // namespace NetGuardProbe

namespace NetGuardProbe {

// The check page's host as the owner set it (the `netGuardPortalHost` preference): the
// default page when unset, none (no page asked) when set empty.
std::string portalHostSetting();

}  // namespace NetGuardProbe
