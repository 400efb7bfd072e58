#include "tavvan/JobSpawn.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <spawn.h>

extern char** environ;

namespace QueueWaiter {

namespace {

constexpr std::string_view turnVariable = "TAVVAN_TURN=";

std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (std::string& text : texts) out.push_back(text.data());
    out.push_back(nullptr);
    return out;
}

std::vector<std::string> environmentWithTurn(const std::string& turn) {
    std::vector<std::string> out;
    for (char** each = environ; each && *each; ++each) {
        if (std::strncmp(*each, turnVariable.data(), turnVariable.size()) != 0) out.emplace_back(*each);
    }
    out.push_back(std::string(turnVariable) + turn);
    return out;
}

// Spawn attributes that reset every signal to its default action and clear the mask.
class Attributes {
public:
    Attributes() {
        ::posix_spawnattr_init(&attr_);
        sigset_t all, none;
        sigfillset(&all);
        sigemptyset(&none);
        ::posix_spawnattr_setsigdefault(&attr_, &all);
        ::posix_spawnattr_setsigmask(&attr_, &none);
        ::posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    }
    ~Attributes() { ::posix_spawnattr_destroy(&attr_); }
    Attributes(const Attributes&) = delete;
    Attributes& operator=(const Attributes&) = delete;
    const posix_spawnattr_t* get() const { return &attr_; }

private:
    posix_spawnattr_t attr_;
};

}  // namespace

Spawned spawnJob(const std::vector<std::string>& arguments, const std::optional<std::string>& turn) {
    if (arguments.empty()) return {-1, EINVAL};
    std::vector<std::string> args = arguments;
    std::vector<char*> argv = pointers(args);
    std::vector<std::string> env;
    std::vector<char*> envp;
    if (turn) {
        env = environmentWithTurn(*turn);
        envp = pointers(env);
    }
    Attributes attributes;
    Spawned spawned;
    // Everything the tool opens is close-on-exec; descriptors the tool inherited from its
    // caller (a build tool's job-server pipe, say) pass on to the job as they would from
    // a shell.
    spawned.error = ::posix_spawn(&spawned.pid, argv[0], nullptr, attributes.get(), argv.data(),
                                  turn ? envp.data() : environ);
    if (spawned.error != 0) spawned.pid = -1;
    return spawned;
}

}  // namespace QueueWaiter
