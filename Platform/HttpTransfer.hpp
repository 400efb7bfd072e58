#pragma once
// One libcurl transfer as HttpRequest sets it up: the sink its body goes to, the handle
// with the guards of the options, and the response read back when it is done. Shared by
// the single requests and by the posts sent side by side.

#include "Platform/CurlFunctions.hpp"
#include "Platform/HttpRequest.hpp"

#include <memory>

namespace HttpRequest {

struct Sink {
    std::string body;
    int fd = -1;
    std::uint64_t received = 0;
    std::uint64_t limit = 0;
    bool tooLarge = false;
    int writeError = 0;
};

using Headers = std::unique_ptr<curl_slist, decltype(CurlFunctions::slistFreeAll)>;
using Easy = std::unique_ptr<CURL, decltype(CurlFunctions::easyCleanup)>;

struct Prepared {
    Easy handle;
    Headers headers;
    Headers connectTo;
};

// A handle set up for one request writing into `sink` (a POST of `postBody` when given);
// throws HttpError.
Prepared prepare(const CurlFunctions& api, const std::string& url, const Options& options, Sink& sink,
                 const std::string* postBody);

// The response of a finished transfer, or HttpError naming why there is none.
Response finished(const CurlFunctions& api, CURL* c, CURLcode done, Sink& sink);

}  // namespace HttpRequest
