/*
 * Turns the callback-based status request into a blocking call with an exit code: the reply or the
 * end of the link settles a shared answer, and the caller waits for it with a time limit.
 */
#include "VantorCore/Fans/FanHelperPing.hpp"

#include "VantorCore/Fans/FanHelperProtocol.hpp"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>

namespace FanHelperPing {

std::filesystem::path socketPath() {
    const char* path = std::getenv("TAVRIN_FAN_HELPER_SOCKET");
    return path && *path ? std::filesystem::path(path) : std::filesystem::path(FanHelperIDs::socketPath);
}

int ping(const std::filesystem::path& socket, std::ostream& out, double timeoutSeconds) {
    struct Answer {
        std::mutex mutex;
        std::condition_variable changed;
        std::optional<std::string> text;  // "" when the link ended before the reply
    };
    auto answer = std::make_shared<Answer>();
    auto settle = [answer](std::string text) {
        std::lock_guard lock(answer->mutex);
        // The first result stands, so a link that ends after the reply cannot replace it with the
        // empty text.
        if (!answer->text) answer->text = std::move(text);
        answer->changed.notify_all();
    };
    std::unique_ptr<FanHelperProtocol> helper;
    try {
        helper = openFanHelper(socket, [settle] { settle(""); });
    } catch (const FanHelperLinkError& e) {
        out << "error: " << e.what() << '\n';
        return 1;
    }
    helper->status(settle);
    // Taken after the request, whose callback locks the same mutex, and declared after helper, so
    // that it is released first on return. The helper's destructor waits for callbacks that need
    // this mutex.
    std::unique_lock lock(answer->mutex);
    if (!answer->changed.wait_for(lock, std::chrono::duration<double>(timeoutSeconds), [&] { return answer->text.has_value(); })) {
        out << "error: no answer in 5 s\n";
        return 2;
    }
    if (answer->text->empty()) {
        out << "error: the helper closed the connection\n";
        return 1;
    }
    out << *answer->text << '\n';
    return 0;
}

}  // namespace FanHelperPing
