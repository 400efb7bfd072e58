#include "VantorCore/Readings/PublicAddress.hpp"

#include "Platform/HttpGet.hpp"

#include <arpa/inet.h>
#include <nlohmann/json.hpp>

namespace {

bool isAddress(const std::string& text) {
    unsigned char buffer[sizeof(in6_addr)];
    return ::inet_pton(AF_INET, text.c_str(), buffer) == 1 || ::inet_pton(AF_INET6, text.c_str(), buffer) == 1;
}

}  // namespace

std::optional<PublicAddress> PublicAddress::fromResponse(long status, std::string_view body, Date now) {
    if (status != 200) return std::nullopt;
    auto doc = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
    auto ip = doc.find("ip");
    if (ip == doc.end() || !ip->is_string()) return std::nullopt;
    const std::string& text = ip->get_ref<const std::string&>();
    // A text with an embedded NUL would read as a shorter address: refuse it.
    if (text.find('\0') != std::string::npos || !isAddress(text)) return std::nullopt;
    return PublicAddress{text, now};
}

// One libcurl request in place of the shared URL session; each lookup goes to the
// network, as libcurl keeps no response cache.
std::optional<PublicAddress> PublicAddress::fetch(const std::string& url) {
    auto response = HttpGet::fetch(url, "TavrinVantor", 8.0);
    if (!response) return std::nullopt;
    return fromResponse(response->status, response->body, Clock::now());
}
