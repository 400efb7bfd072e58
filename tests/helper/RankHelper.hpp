#pragma once
// The helper program served inside a test's network namespace, asked to rank links over
// its socket as the application would.

#include "helper/HelperChild.hpp"

#include "Platform/UnixSocket.hpp"
#include "VantorCore/NetGuard/RankNamespace.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <sys/socket.h>
#include <sys/wait.h>
#include <utility>

namespace rankHelper {

inline std::string ipProgram() {
    for (const char* path : {"/usr/sbin/ip", "/sbin/ip", "/usr/bin/ip", "/bin/ip"})
        if (::access(path, X_OK) == 0) return path;
    return "ip";
}

// The helper served inside the namespace.
struct RankHelper {
    const RankNamespace& ns;
    HelperChild child;

    explicit RankHelper(const RankNamespace& n) : ns(n) {}

    // Further arguments for every run of the helper.
    std::vector<std::string> extra;

    std::vector<std::string> inside(std::vector<std::string> arguments) const {
        std::vector<std::string> all{ipProgram(), "netns", "exec", ns.name, HELPER_BINARY};
        all.insert(all.end(), arguments.begin(), arguments.end());
        all.insert(all.end(), extra.begin(), extra.end());
        for (const std::string& p : child.places()) all.push_back(p);
        return all;
    }
    void start() {
        std::filesystem::create_directories(child.socket.parent_path());
        std::filesystem::remove(child.socket);
        const std::size_t before = child.starts();
        child.pid = child.run(inside({"--socket", child.socket.string(), "--app", thisProgram(), "--uid", "65534"}));
        ASSERT_TRUE(within(helperPatience, [&] { return child.starts() > before; })) << child.logText();
    }
    int handBack() const {
        int status = 0;
        ::waitpid(child.run(inside({"--hand-back"})), &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Sends a rank request; its reply as (ok, message), or nothing when the link closed.
    std::optional<std::pair<bool, std::string>> rank(const std::vector<std::string>& names, bool wait = true) const {
        int fd = UnixSocket::connectTo(child.socket);
        const std::string line =
            nlohmann::json{{"id", 1}, {"op", "setLastRank:reply:"}, {"args", {{"names", names}}}}.dump() + "\n";
        ::send(fd, line.data(), line.size(), MSG_NOSIGNAL);
        std::string reply;
        char c;
        while (wait && ::recv(fd, &c, 1, 0) == 1 && c != '\n') reply += c;
        ::close(fd);
        if (!wait || reply.empty()) return std::nullopt;
        nlohmann::json document = nlohmann::json::parse(reply);
        return std::pair{document.at("ok").get<bool>(), document.at("message").get<std::string>()};
    }
};


using Outcome = std::optional<std::pair<bool, std::string>>;

}  // namespace rankHelper
