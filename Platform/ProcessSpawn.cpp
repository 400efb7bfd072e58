#include "Platform/ProcessSpawn.hpp"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>

extern char** environ;

namespace ProcessSpawn {

namespace {

bool setStream(posix_spawn_file_actions_t& actions, int given, int target) {
    if (given < 0) return ::posix_spawn_file_actions_addopen(&actions, target, "/dev/null", O_WRONLY, 0) == 0;
    return ::posix_spawn_file_actions_adddup2(&actions, given, target) == 0;
}

}  // namespace

pid_t start(const Request& request) {
    std::vector<char*> argv;
    argv.reserve(request.arguments.size() + 2);
    argv.push_back(const_cast<char*>(request.executable.c_str()));
    for (const std::string& argument : request.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> environment;
    if (request.environment) {
        environment.reserve(request.environment->size() + 1);
        for (const std::string& entry : *request.environment) environment.push_back(const_cast<char*>(entry.c_str()));
        environment.push_back(nullptr);
    }

    posix_spawn_file_actions_t actions;
    if (::posix_spawn_file_actions_init(&actions) != 0) return 0;
    posix_spawnattr_t attributes;
    if (::posix_spawnattr_init(&attributes) != 0) {
        ::posix_spawn_file_actions_destroy(&actions);
        return 0;
    }

    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    const bool ownSession = request.detach == Detach::session;
    const short flags =
        static_cast<short>((ownSession ? POSIX_SPAWN_SETSID : POSIX_SPAWN_SETPGROUP) | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    bool ready = (request.input < 0 ? ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0) == 0
                                    : ::posix_spawn_file_actions_adddup2(&actions, request.input, 0) == 0) &&
                 setStream(actions, request.output, 1) && setStream(actions, request.errors, 2) &&
                 ::posix_spawn_file_actions_addclosefrom_np(&actions, 3) == 0 &&
                 (request.workingFolder.empty() ||
                  ::posix_spawn_file_actions_addchdir_np(&actions, request.workingFolder.c_str()) == 0) &&
                 ::posix_spawnattr_setflags(&attributes, flags) == 0 &&
                 (ownSession || ::posix_spawnattr_setpgroup(&attributes, 0) == 0) &&
                 ::posix_spawnattr_setsigmask(&attributes, &none) == 0 &&
                 ::posix_spawnattr_setsigdefault(&attributes, &all) == 0;

    pid_t pid = 0;
    int failure = ready ? ::posix_spawn(&pid, request.executable.c_str(), &actions, &attributes, argv.data(),
                                        request.environment ? environment.data() : environ)
                        : EINVAL;
    if (failure != 0) pid = 0;
    ::posix_spawnattr_destroy(&attributes);
    ::posix_spawn_file_actions_destroy(&actions);
    if (failure != 0) errno = failure;
    return pid;
}

}  // namespace ProcessSpawn
