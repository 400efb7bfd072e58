#pragma once
// One HTTP(S) GET request, answered whole or not at all.

#include <optional>
#include <string>

namespace HttpGet {

struct Response {
    long status = 0;     // the HTTP status code of the final response
    std::string body;
};

// Sends a GET for `url` (http or https only, following up to five redirects) with the
// given User-Agent, waiting at most `timeoutSeconds` for the whole exchange; nothing on
// a transport error, a time-out, a body larger than `maxBody` bytes or a time-out that
// is not a finite number above 0. Nothing is cached. Blocks the calling thread; calls
// from several threads share nothing.
std::optional<Response> fetch(const std::string& url, const std::string& userAgent, double timeoutSeconds,
                              std::size_t maxBody = 1 << 20);

}  // namespace HttpGet
