/*
 * Drives many POSTs at once from one detached thread. Each post gets its own Transfer, set up by
 * prepare and attached to a shared multi handle; a loop then lets libcurl work, collects finished
 * transfers and reports them. Each index is answered once: at a failed setup, on completion, or in
 * the last sweep.
 */
#include "Platform/HttpPostAll.hpp"

#include "Platform/HttpTransfer.hpp"

#include <memory>
#include <thread>

namespace HttpRequest {

namespace {

// libcurl keeps raw pointers to this object and its sink, so it lives on the heap and must not
// move while its handle is in use. An empty `prepared` in the list means the post has been
// answered.
struct Transfer {
    std::size_t index = 0;
    Sink sink;
    std::optional<Prepared> prepared;
};

void sendAll(const std::vector<Post>& posts, const Options& options, const Answered& answered) {
    const CurlFunctions* api = nullptr;
    try {
        api = &curl();
    } catch (const HttpError&) {
        for (std::size_t i = 0; i < posts.size(); ++i) answered(i, std::nullopt);
        return;
    }
    std::unique_ptr<CURLM, decltype(CurlFunctions::multiCleanup)> multi(api->multiInit(), api->multiCleanup);
    std::vector<std::unique_ptr<Transfer>> transfers;
    std::size_t running = 0;
    for (std::size_t i = 0; i < posts.size(); ++i) {
        auto t = std::make_unique<Transfer>();
        t->index = i;
        t->sink.limit = options.maxBody;
        // A fresh copy for each post keeps one post's headers out of the next.
        Options own = options;
        own.headers.insert(own.headers.end(), posts[i].headers.begin(), posts[i].headers.end());
        try {
            t->prepared.emplace(prepare(*api, posts[i].url, own, t->sink, &posts[i].body));
        } catch (const HttpError&) {
            answered(i, std::nullopt);
            continue;
        }
        CURL* handle = t->prepared->handle.get();
        // The private pointer leads from a finished easy handle back to its Transfer. On failure
        // `t` dies at the continue, which frees the handle.
        if (!multi || api->easySetopt(handle, CURLOPT_PRIVATE, static_cast<void*>(t.get())) != CURLE_OK ||
            api->multiAddHandle(multi.get(), handle) != CURLM_OK) {
            answered(i, std::nullopt);
            continue;
        }
        ++running;
        transfers.push_back(std::move(t));
    }
    while (running > 0) {
        int still = 0;
        if (api->multiPerform(multi.get(), &still) != CURLM_OK) break;
        int left = 0;
        while (CURLMsg* message = api->multiInfoRead(multi.get(), &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            // Handle and result are copied out first, because removing the handle below
            // invalidates `message`.
            CURL* handle = message->easy_handle;
            const CURLcode done = message->data.result;
            void* own = nullptr;
            api->easyGetinfo(handle, CURLINFO_PRIVATE, &own);
            auto* t = static_cast<Transfer*>(own);
            std::optional<long> status;
            try {
                status = finished(*api, handle, done, t->sink).status;
            } catch (const HttpError&) {
                status.reset();  // no answer
            }
            // The handle must leave the multi handle before reset() cleans it up.
            api->multiRemoveHandle(multi.get(), handle);
            t->prepared.reset();
            --running;
            answered(t->index, status);
        }
        // Sleeps until there is activity, for at most 1000 ms, instead of spinning.
        if (running > 0 && api->multiPoll(multi.get(), nullptr, 0, 1000, nullptr) != CURLM_OK) break;
    }
    // A multi handle that failed leaves its transfers unanswered: they are answered with nothing.
    for (const std::unique_ptr<Transfer>& t : transfers) {
        if (!t->prepared) continue;
        api->multiRemoveHandle(multi.get(), t->prepared->handle.get());
        t->prepared.reset();
        answered(t->index, std::nullopt);
    }
}

}  // namespace

void postAll(std::vector<Post> posts, Options options, Answered answered) {
    // The thread owns its arguments, so the caller's may go away; whatever `answered` refers to
    // must outlive the thread.
    std::thread([posts = std::move(posts), options = std::move(options), answered = std::move(answered)] {
        sendAll(posts, options, answered);
    }).detach();
}

}  // namespace HttpRequest
