/*
 * Runs one blocking GET through HttpRequest::get and turns any HttpError into an empty result.
 */
#include "Platform/HttpGet.hpp"

#include "Platform/HttpRequest.hpp"

#include <cmath>

namespace HttpGet {

std::optional<Response> fetch(const std::string& url, const std::string& userAgent, double timeoutSeconds,
                              std::size_t maxBody) {
    // NaN and infinity fail the finite test; 86400 seconds still passes, 86401 does not.
    if (!std::isfinite(timeoutSeconds) || timeoutSeconds <= 0 || timeoutSeconds > 86400) return std::nullopt;
    HttpRequest::Options options;
    options.userAgent = userAgent;
    options.httpsOnly = false;
    // The idle limit and the cap get the same value, so a slow but steady transfer still ends at
    // the cap.
    options.idleSeconds = timeoutSeconds;
    options.capSeconds = timeoutSeconds;
    options.maxBody = maxBody;
    try {
        HttpRequest::Response response = HttpRequest::get(url, options);
        return Response{response.status, std::move(response.body)};
    } catch (const HttpRequest::HttpError&) {
        return std::nullopt;  // the caller's answer is "no answer", whatever the reason
    }
}

}  // namespace HttpGet
