/*
 * Builds the addresses used to reach the relay from one process-wide base string. The builders
 * copy the base under a lock, append percent-escaped segments and, for watch and push, swap the
 * scheme for its http counterpart. setBase is the one place that changes the base, and it checks
 * scheme and host first, so the builders can rely on a base with "://" and a host in it.
 */
#include "RemoteCore/VantorRelayURL.hpp"

#include "RemoteCore/LinkLog.hpp"
#include "RemoteCore/UrlText.hpp"

#include <mutex>

#ifndef TAVRIN_RELAY_HOST
#define TAVRIN_RELAY_HOST "relay.invalid"
#endif

namespace Remote::VantorRelayURL {

namespace {

std::mutex mutex;
// Hands out a reference, so callers must hold `mutex` for as long as they use it. The default is
// put together on the first call.
std::string& stored() {
    static std::string base = std::string("wss://") + TAVRIN_RELAY_HOST + "/api/vantor-relay/v1/";
    return base;
}

// The host of a ws or wss address ("[::1]" gives "::1"); empty when there is none.
std::string hostOf(const std::string& url, std::string& scheme) {
    std::size_t colon = url.find("://");
    if (colon == std::string::npos) return {};
    scheme = url.substr(0, colon);
    std::size_t start = colon + 3;
    std::size_t end = url.find_first_of("/?#", start);
    std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (authority.find('@') != std::string::npos) return {};
    if (!authority.empty() && authority.front() == '[') {
        std::size_t close = authority.find(']');
        return close == std::string::npos ? std::string() : authority.substr(1, close - 1);
    }
    return authority.substr(0, authority.find(':'));
}

std::string withSegments(const std::string& path) {
    std::string b = base();
    if (b.back() != '/') b += '/';
    return b + path;
}

// base/{id}/{last} with http for a ws base and https otherwise.
std::string overHttp(const std::string& id, const char* last) {
    std::string url = withSegments(percentEscaped(id) + "/" + last);
    std::size_t colon = url.find("://");
    std::string scheme = url.substr(0, colon);
    return (scheme == "ws" ? "http" : "https") + url.substr(colon);
}

}  // namespace

bool isBuiltOrLocal() {
    std::string scheme;
    const std::string host = hostOf(base(), scheme);
    return host == TAVRIN_RELAY_HOST || host == "127.0.0.1" || host == "::1";
}

std::string builtHost() { return TAVRIN_RELAY_HOST; }

std::string base() {
    std::lock_guard lock(mutex);
    return stored();
}

bool setBase(const std::string& url) {
    std::string scheme;
    std::string host = hostOf(url, scheme);
    bool loopback = host == "127.0.0.1" || host == "::1";
    if (host.empty() || !(scheme == "wss" || (scheme == "ws" && loopback)) ||
        url.find_first_of("?#") != std::string::npos) {
        // base() takes the mutex itself, so this message has to be built before the lock below;
        // std::mutex cannot be locked twice by one thread.
        linkLog("relay address " + withoutQuery(url) + " refused: only wss, or ws to 127.0.0.1 or ::1; keeping " +
                base());
        return false;
    }
    std::lock_guard lock(mutex);
    stored() = url;
    return true;
}

std::string connect(const std::string& id) { return withSegments(percentEscaped(id) + "/connect"); }

std::string listen(const std::string& id, const std::string& token) {
    return withSegments(percentEscaped(id) + "/listen?token=" + percentEscaped(token));
}

std::string stream(const std::string& id, const std::string& name, const std::string& token) {
    return withSegments(percentEscaped(id) + "/stream/" + percentEscaped(name) + "?token=" + percentEscaped(token));
}

std::string watch(const std::string& id) { return overHttp(id, "watch"); }

std::string push(const std::string& id) { return overHttp(id, "push"); }

std::string withoutQuery(const std::string& url) { return url.substr(0, url.find('?')); }

}  // namespace Remote::VantorRelayURL
