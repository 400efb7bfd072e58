#pragma once
// Many POSTs sent side by side by one worker thread (libcurl's multi interface), each
// with the guards of HttpRequest's options; every answer is reported as it comes in.

#include "Platform/HttpRequest.hpp"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace HttpRequest {

struct Post {
    std::string url;
    std::vector<std::string> headers;  // "Name: value", after those of the options
    std::string body;
};

// Called once per post with its index and status, or nothing when it got no answer.
using Answered = std::function<void(std::size_t index, std::optional<long> status)>;

// Starts a thread that sends every post at once and calls `answered` for each, on that
// thread, as its answer comes in; returns at once. Posts that cannot be set up (libcurl
// missing, bad options) are answered with nothing.
void postAll(std::vector<Post> posts, Options options, Answered answered);

}  // namespace HttpRequest
