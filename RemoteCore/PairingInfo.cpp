#include "RemoteCore/PairingInfo.hpp"

#include "RemoteCore/UrlText.hpp"

#include <map>

namespace Remote {

std::string PairingInfo::link(const std::string& scheme) const {
    return scheme + "://pair?v=1&id=" + percentEscaped(macID) + "&name=" + percentEscaped(macName) +
           "&key=" + base64URLEncoded(key) + "&code=" + percentEscaped(code);
}

std::optional<PairingInfo> PairingInfo::parse(const std::string& url, const LinkFlavor& flavor) {
    std::size_t colon = url.find("://");
    if (colon == std::string::npos || url.compare(0, colon, flavor.scheme) != 0 || colon != flavor.scheme.size())
        return std::nullopt;
    std::size_t hostStart = colon + 3;
    std::size_t hostEnd = url.find_first_of("/?#", hostStart);
    if (url.compare(hostStart, hostEnd == std::string::npos ? std::string::npos : hostEnd - hostStart, "pair") != 0)
        return std::nullopt;
    std::size_t question = url.find('?', hostStart);
    if (question == std::string::npos) return std::nullopt;
    std::size_t fragment = url.find('#', question);
    std::string query = url.substr(question + 1, fragment == std::string::npos ? std::string::npos : fragment - question - 1);

    // The first item of each name decides; an item without "=" has no value.
    std::map<std::string, std::optional<std::string>> first;
    std::size_t at = 0;
    while (at <= query.size()) {
        std::size_t amp = query.find('&', at);
        std::string item = query.substr(at, amp == std::string::npos ? std::string::npos : amp - at);
        std::size_t eq = item.find('=');
        std::optional<std::string> name = percentDecoded(item.substr(0, eq));
        if (!name) return std::nullopt;
        std::optional<std::string> value;
        if (eq != std::string::npos) {
            value = percentDecoded(item.substr(eq + 1));
            if (!value) return std::nullopt;
        }
        first.emplace(*name, value);
        if (amp == std::string::npos) break;
        at = amp + 1;
    }
    auto valueOf = [&](const char* name) -> std::optional<std::string> {
        auto found = first.find(name);
        return found == first.end() ? std::nullopt : found->second;
    };
    std::optional<std::string> id = valueOf("id"), name = valueOf("name"), key = valueOf("key"), code = valueOf("code");
    if (!id || !name || !key || !code) return std::nullopt;
    std::optional<std::string> raw = base64URLDecoded(*key);
    if (!raw || raw->size() != 32) return std::nullopt;
    return PairingInfo{*id, *name, *raw, *code};
}

}  // namespace Remote
