#pragma once
// Runs the built tavvan program with a given standard input, as a client that starts a
// program and talks to it over its standard streams does. The output can be closed from
// the start, as by a client that has gone away.

#include "tavvan/RunTavvan.hpp"

#include <chrono>
#include <csignal>
#include <spawn.h>
#include <string_view>

extern char** environ;

namespace tavvantest {

struct Feed {
    std::string input;
    bool closeOutput = false;           // the reading end of standard output is closed at once
    std::chrono::seconds deadline{60};  // then the program is killed and the run fails
};

namespace fed {

// The test program's environment with `changes` applied, as "NAME=value" texts.
inline std::vector<std::string> environment(const std::map<std::string, std::string>& changes) {
    std::vector<std::string> texts;
    for (char** entry = environ; *entry; ++entry) {
        std::string text = *entry;
        if (!changes.count(text.substr(0, text.find('=')))) texts.push_back(std::move(text));
    }
    for (const auto& [name, value] : changes) texts.push_back(name + "=" + value);
    return texts;
}

inline std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> list;
    for (std::string& text : texts) list.push_back(text.data());
    list.push_back(nullptr);
    return list;
}

// One pipe end the test watches: standard input to fill, or an output to collect.
struct Stream {
    int fd = -1;
    std::string* sink = nullptr;  // none: the input
};

}  // namespace fed

// `program` is what is started, with `arguments` after it: the tool itself, or a program
// that starts the tool (such as a stand-in agent).
inline Ran runTavvanFed(const std::vector<std::string>& arguments, const Feed& feed,
                        const std::map<std::string, std::string>& env = {},
                        const std::string& program = TAVVAN_BINARY) {
    int inPipe[2];
    int outPipe[2];
    int errPipe[2];
    if (::pipe2(inPipe, O_CLOEXEC) != 0 || ::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0)
        return {};
    std::vector<std::string> argumentTexts = {program};
    argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());
    std::vector<std::string> environmentTexts = fed::environment(env);
    std::vector<char*> argv = fed::pointers(argumentTexts);
    std::vector<char*> envp = fed::pointers(environmentTexts);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    // The program decides for itself what a closed output does to it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(inPipe[0]);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    Ran ran;
    fed::Stream streams[3] = {{inPipe[1], nullptr}, {outPipe[0], &ran.out}, {errPipe[0], &ran.err}};
    if (spawned != 0) {
        for (fed::Stream& stream : streams) ::close(stream.fd);
        ADD_FAILURE() << "tavvan did not start";
        return ran;
    }
    if (feed.closeOutput) {
        ::close(streams[1].fd);
        streams[1].fd = -1;
    }
    // Writing to a program that has ended must fail here, not end the test program.
    auto* previous = ::signal(SIGPIPE, SIG_IGN);

    std::string_view pending = feed.input;
    const auto until = std::chrono::steady_clock::now() + feed.deadline;
    auto finish = [&](fed::Stream& stream) {
        ::close(stream.fd);
        stream.fd = -1;
    };
    if (pending.empty()) finish(streams[0]);
    for (;;) {
        pollfd fds[3];
        for (int index = 0; index < 3; ++index)
            fds[index] = {streams[index].fd, static_cast<short>(index == 0 ? POLLOUT : POLLIN), 0};
        if (streams[1].fd < 0 && streams[2].fd < 0) break;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            ::kill(pid, SIGKILL);
            ADD_FAILURE() << "tavvan did not end within the deadline";
            break;
        }
        if (::poll(fds, 3, static_cast<int>(left.count())) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int index = 0; index < 3; ++index) {
            fed::Stream& stream = streams[index];
            if (stream.fd < 0 || fds[index].revents == 0) continue;
            if (!stream.sink) {
                ssize_t written = ::write(stream.fd, pending.data(), pending.size());
                if (written > 0) pending.remove_prefix(static_cast<std::size_t>(written));
                if ((written < 0 && errno != EINTR && errno != EAGAIN) || pending.empty()) finish(stream);
                continue;
            }
            char buffer[65536];
            ssize_t got = ::read(stream.fd, buffer, sizeof buffer);
            if (got > 0) stream.sink->append(buffer, static_cast<std::size_t>(got));
            else if (got == 0 || errno != EINTR) finish(stream);
        }
    }
    for (fed::Stream& stream : streams)
        if (stream.fd >= 0) ::close(stream.fd);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    ::signal(SIGPIPE, previous);
    ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return ran;
}

}  // namespace tavvantest
