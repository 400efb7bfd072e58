#include "Platform/HttpRequest.hpp"

#include <curl/curl.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <unistd.h>

namespace HttpRequest {

namespace {

void setUpOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Sink {
    std::string body;
    int fd = -1;
    std::uint64_t received = 0;
    std::uint64_t limit = 0;
    bool tooLarge = false;
    int writeError = 0;
};

size_t collect(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const size_t bytes = size * count;
    if (bytes > sink->limit - sink->received) {
        sink->tooLarge = true;
        return 0;  // aborts the transfer
    }
    sink->received += bytes;
    if (sink->fd < 0) {
        sink->body.append(data, bytes);
        return bytes;
    }
    size_t written = 0;
    while (written < bytes) {
        ssize_t n = ::write(sink->fd, data + written, bytes - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            sink->writeError = n < 0 ? errno : EIO;
            return 0;
        }
        written += static_cast<size_t>(n);
    }
    return bytes;
}

using Headers = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

Headers list(const std::vector<std::string>& lines) {
    curl_slist* head = nullptr;
    for (const std::string& line : lines) {
        curl_slist* next = curl_slist_append(head, line.c_str());
        if (!next) {
            curl_slist_free_all(head);
            throw HttpError("out of memory");
        }
        head = next;
    }
    return Headers(head, &curl_slist_free_all);
}

bool sane(double seconds) { return std::isfinite(seconds) && seconds > 0 && seconds <= 86400; }

Response perform(const std::string& url, const Options& options, Sink& sink) {
    if (!sane(options.idleSeconds) || !sane(options.capSeconds)) throw HttpError("bad time-out");
    setUpOnce();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl) throw HttpError("out of memory");
    CURL* c = curl.get();
    const char* schemes = options.httpsOnly ? "https" : "http,https";
    Headers headers = list(options.headers);
    Headers connectTo = list(options.connectTo);
    // Slower than one byte a second for the idle time counts as idle.
    const long idle = std::max(1L, std::lround(options.idleSeconds));
    bool ok = curl_easy_setopt(c, CURLOPT_URL, url.c_str()) == CURLE_OK &&
              curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, schemes) == CURLE_OK &&
              curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, schemes) == CURLE_OK &&
              curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK &&
              curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L) == CURLE_OK &&
              curl_easy_setopt(c, CURLOPT_HTTPGET, 1L) == CURLE_OK &&
              curl_easy_setopt(c, CURLOPT_USERAGENT, options.userAgent.c_str()) == CURLE_OK &&
              curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, std::lround(options.capSeconds * 1000.0)) == CURLE_OK &&
              curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, std::lround(options.idleSeconds * 1000.0)) == CURLE_OK &&
              curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L) == CURLE_OK &&
              curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, idle) == CURLE_OK &&
              curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
              curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get()) == CURLE_OK &&
              curl_easy_setopt(c, CURLOPT_CONNECT_TO, connectTo.get()) == CURLE_OK &&
              curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &collect) == CURLE_OK &&
              curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink) == CURLE_OK;
    if (ok && options.caBundle) ok = curl_easy_setopt(c, CURLOPT_CAINFO, options.caBundle->c_str()) == CURLE_OK;
    if (!ok) throw HttpError("the request could not be set up");
    const CURLcode done = curl_easy_perform(c);
    if (sink.tooLarge) throw HttpError("too large");
    if (sink.writeError != 0) throw HttpError(std::string("cannot write: ") + std::strerror(sink.writeError));
    if (done != CURLE_OK) throw HttpError(curl_easy_strerror(done));
    long status = 0;
    if (curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK) throw HttpError("no status");
    return Response{status, std::move(sink.body)};
}

}  // namespace

Response get(const std::string& url, const Options& options) {
    Sink sink;
    sink.limit = options.maxBody;
    return perform(url, options, sink);
}

Response download(const std::string& url, const Options& options, int fd) {
    Sink sink;
    sink.fd = fd;
    sink.limit = options.maxBody;
    return perform(url, options, sink);
}

}  // namespace HttpRequest
