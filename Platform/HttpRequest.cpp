/*
 * Performs single blocking requests. The public calls differ only in the Sink they fill and in
 * whether they pass a body; all go through perform, which prepares a handle, runs it and reads the
 * response.
 */
#include "Platform/HttpRequest.hpp"

#include "Platform/HttpTransfer.hpp"

#include <cctype>
#include <string_view>

namespace HttpRequest {

namespace {

// The sink belongs to the caller because the handle holds a pointer to it, so it must outlive `p`.
Response perform(const std::string& url, const Options& options, Sink& sink,
                 const std::string* postBody = nullptr) {
    const CurlFunctions& api = curl();
    Prepared p = prepare(api, url, options, sink, postBody);
    return finished(api, p.handle.get(), api.easyPerform(p.handle.get()), sink);
}

}  // namespace

Response get(const std::string& url, const Options& options) {
    Sink sink;
    sink.limit = options.maxBody;
    return perform(url, options, sink);
}

Response post(const std::string& url, const std::string& body, const Options& options) {
    Sink sink;
    sink.limit = options.maxBody;
    return perform(url, options, sink, &body);
}

bool isLoopbackHttp(const std::string& url) {
    constexpr std::string_view scheme = "http://";
    if (url.size() < scheme.size()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
    const std::string rest = url.substr(scheme.size());
    for (std::string_view host : {std::string_view("127.0.0.1"), std::string_view("[::1]")}) {
        if (rest.compare(0, host.size(), host) != 0) continue;
        if (rest.size() == host.size()) return true;
        const char next = rest[host.size()];
        if (next == ':' || next == '/' || next == '?') return true;
    }
    return false;
}

// A descriptor of 0 or more makes the sink write to it instead of filling the body. It is left
// open for the caller.
Response download(const std::string& url, const Options& options, int fd) {
    Sink sink;
    sink.fd = fd;
    sink.limit = options.maxBody;
    return perform(url, options, sink);
}

}  // namespace HttpRequest
