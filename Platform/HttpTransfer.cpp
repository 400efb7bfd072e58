/*
 * Turns Options into a configured libcurl handle and a finished handle into a Response. While the
 * transfer runs, collect feeds the Sink and records there why it stopped; finished reads those
 * flags before libcurl's own code. Sink and Prepared must therefore both stay alive until the
 * transfer ends.
 */
#include "Platform/HttpTransfer.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <unistd.h>

namespace HttpRequest {

namespace {

size_t collect(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const size_t bytes = size * count;
    // `received` never exceeds `limit`, so the subtraction cannot wrap. With limit 10 and 8
    // received, 2 more bytes pass and 3 abort, and nothing of the refused block is stored.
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
    // write may take only part of the block, so the loop goes on from where it stopped; an
    // interrupted call is repeated.
    while (written < bytes) {
        ssize_t n = ::write(sink->fd, data + written, bytes - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write of 0 bytes sets no errno, so EIO stands in to keep writeError non-zero.
            sink->writeError = n < 0 ? errno : EIO;
            return 0;
        }
        written += static_cast<size_t>(n);
    }
    return bytes;
}

Headers list(const CurlFunctions& api, const std::vector<std::string>& lines) {
    curl_slist* head = nullptr;
    for (const std::string& line : lines) {
        // A failed append leaves the old list intact, so it still has to be freed here. An empty
        // `lines` gives a null list, which libcurl takes as none.
        curl_slist* next = api.slistAppend(head, line.c_str());
        if (!next) {
            api.slistFreeAll(head);
            throw HttpError("out of memory");
        }
        head = next;
    }
    return Headers(head, api.slistFreeAll);
}

bool sane(double seconds) { return std::isfinite(seconds) && seconds > 0 && seconds <= 86400; }

}  // namespace

Prepared prepare(const CurlFunctions& api, const std::string& url, const Options& options, Sink& sink,
                 const std::string* postBody) {
    if (!sane(options.idleSeconds) || !sane(options.capSeconds)) throw HttpError("bad time-out");
    Prepared p{Easy(api.easyInit(), api.easyCleanup), list(api, options.headers), list(api, options.connectTo)};
    if (!p.handle) throw HttpError("out of memory");
    CURL* c = p.handle.get();
    const bool loopback = options.httpToLoopback && isLoopbackHttp(url);
    const char* schemes = options.httpsOnly && !loopback ? "https" : "http,https";
    const long follow = postBody || loopback ? 0L : 1L;
    // Slower than one byte a second for the idle time counts as idle.
    const long idle = std::max(1L, std::lround(options.idleSeconds));
    const auto set = [&](CURLoption option, auto value) { return api.easySetopt(c, option, value) == CURLE_OK; };
    // libcurl copies the strings but not the two lists, which is why Prepared carries them along
    // with the handle. NOSIGNAL keeps libcurl from using signals, which matters when transfers run
    // on several threads.
    bool ok = set(CURLOPT_URL, url.c_str()) && set(CURLOPT_PROTOCOLS_STR, schemes) &&
              set(CURLOPT_REDIR_PROTOCOLS_STR, schemes) && set(CURLOPT_FOLLOWLOCATION, follow) &&
              set(CURLOPT_MAXREDIRS, 5L) && set(CURLOPT_USERAGENT, options.userAgent.c_str()) &&
              set(CURLOPT_TIMEOUT_MS, std::lround(options.capSeconds * 1000.0)) &&
              set(CURLOPT_CONNECTTIMEOUT_MS, std::lround(options.idleSeconds * 1000.0)) &&
              set(CURLOPT_LOW_SPEED_LIMIT, 1L) && set(CURLOPT_LOW_SPEED_TIME, idle) && set(CURLOPT_NOSIGNAL, 1L) &&
              set(CURLOPT_HTTPHEADER, p.headers.get()) && set(CURLOPT_CONNECT_TO, p.connectTo.get()) &&
              set(CURLOPT_WRITEFUNCTION, &collect) && set(CURLOPT_WRITEDATA, static_cast<void*>(&sink));
    if (ok && postBody) {
        // The size must be set before the copy, since it tells libcurl how many bytes to take; a
        // body with zero bytes inside is then sent whole.
        ok = set(CURLOPT_POST, 1L) && set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(postBody->size())) &&
             set(CURLOPT_COPYPOSTFIELDS, postBody->c_str());
    } else if (ok) {
        ok = set(CURLOPT_HTTPGET, 1L);
    }
    if (ok && options.caBundle) ok = set(CURLOPT_CAINFO, options.caBundle->c_str());
    if (!ok) throw HttpError("the request could not be set up");
    return p;
}

Response finished(const CurlFunctions& api, CURL* c, CURLcode done, Sink& sink) {
    // When collect aborts, libcurl reports only a general write error, so the sink's more exact
    // reasons are tested first.
    if (sink.tooLarge) throw HttpError("too large");
    if (sink.writeError != 0) throw HttpError(std::string("cannot write: ") + std::strerror(sink.writeError));
    if (done != CURLE_OK) throw HttpError(api.easyStrerror(done), static_cast<int>(done));
    long status = 0;
    if (api.easyGetinfo(c, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK) throw HttpError("no status");
    return Response{status, std::move(sink.body)};
}

}  // namespace HttpRequest
