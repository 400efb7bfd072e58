#pragma once
// HTTP GET and POST requests with the guards that reads of outside servers need: https only (also
// after redirects), a chosen CA bundle, a host sent to another address, extra headers,
// an idle time-out and a cap on the whole request, a cap on the body. Bodies are taken
// into memory or written to a file. libcurl is loaded by the first request (CurlFunctions);
// when it cannot be, every request throws HttpError naming it.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace HttpRequest {

// The request did not complete: libcurl missing, no connection, a time-out, a body over
// its cap, a refused scheme, or a file that could not be written. The text says which.
struct HttpError : std::runtime_error {
    using std::runtime_error::runtime_error;
    HttpError(const std::string& what, int curlCode) : std::runtime_error(what), curlCode(curlCode) {}
    // libcurl's code when the transfer itself failed (no connection, a time-out, ...); 0 otherwise.
    int curlCode = 0;
};

struct Options {
    std::string userAgent = "TavrinVantor";
    bool httpsOnly = true;                   // http refused, for the first request and every redirect
    double idleSeconds = 15;                 // no byte for this long ends the request
    double capSeconds = 120;                 // the whole request, redirects included
    std::uint64_t maxBody = 8u << 20;        // bytes; more ends the request
    std::optional<std::string> caBundle;     // a PEM file of trusted roots instead of the system's
    std::vector<std::string> connectTo;      // "HOST:PORT:ADDRESS:PORT" entries, as curl takes them
    std::vector<std::string> headers;        // "Name: value" lines
    // With httpsOnly, http is still taken for a first address whose host is 127.0.0.1 or
    // [::1] (a relay on this machine); redirects are then not followed.
    bool httpToLoopback = false;
};

struct Response {
    long status = 0;
    std::string body;  // empty for a download to a file
};

// Sends a GET for `url` and returns the final response whatever its status. Throws
// HttpError when the request does not complete.
Response get(const std::string& url, const Options& options);

// Sends a POST of `body` (headers as given in `options`, redirects never followed) and
// returns the response whatever its status. Throws HttpError when it does not complete.
Response post(const std::string& url, const std::string& body, const Options& options);

// True for an http address whose host is 127.0.0.1 or [::1].
bool isLoopbackHttp(const std::string& url);

// Sends a GET for `url` and writes the body to the open file `fd` (from its current
// position); the body counts against `maxBody` as it arrives. Throws HttpError.
Response download(const std::string& url, const Options& options, int fd);

}  // namespace HttpRequest
