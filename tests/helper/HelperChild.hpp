#pragma once
// The helper program started as a child on a socket in a test folder, over a fixture
// fan tree and fixture cgroups, with this test program as the one application allowed.

#include "TestFolder.hpp"
#include "VantorCore/Fans/CeilingFixture.hpp"
#include "VantorCore/Fans/FanFixture.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

inline std::string thisProgram() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

// How long a test waits for what normally comes at once: room for a sanitized build on
// a loaded two-core machine.
inline constexpr double helperPatience = 30;

// Waits up to `seconds` for `done`.
template <class Done> bool within(double seconds, Done done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

struct HelperChild {
    TestFolder folder;
    std::filesystem::path chip = FanFixture{}.write(folder / "sys");
    CeilingFixture cgroups{folder.path()};
    std::filesystem::path socket = folder / "run/fan-helper.sock";
    std::filesystem::path log = folder / "helper.log";
    pid_t pid = 0;
    // Further arguments for the served helper.
    std::vector<std::string> extra;

    // The helper's own arguments besides the places.
    std::vector<std::string> places() const {
        return {"--sys", (folder / "sys").string(), "--cgroup", cgroups.cgroup.string(), "--proc",
                cgroups.proc.string(), "--state", (folder / "state/helper.json").string()};
    }

    void start(const std::string& app = thisProgram(), const std::string& uid = "65534") {
        std::filesystem::create_directories(socket.parent_path());
        std::filesystem::permissions(folder.path(), std::filesystem::perms(0755));  // other users' clients
        std::filesystem::permissions(socket.parent_path(), std::filesystem::perms(0755));
        std::filesystem::remove(socket);
        std::vector<std::string> arguments{HELPER_BINARY, "--socket", socket.string(), "--app", app, "--uid", uid};
        for (const std::string& p : places()) arguments.push_back(p);
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        // Ready once it says so: the socket's file appears before the socket listens.
        const std::size_t before = starts();
        pid = run(arguments);
        if (!within(helperPatience, [&] { return starts() > before; })) ADD_FAILURE() << "the helper did not start: " << logText();
    }

    // Starts the helper program with `arguments`; its standard error goes to the log.
    pid_t run(const std::vector<std::string>& arguments) const {
        // Made before the fork: the child of a process with other threads must not allocate.
        std::vector<char*> argv;
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        pid_t child = ::fork();
        if (child == 0) {
            int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            ::dup2(fd, 2);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        return child;
    }

    // The exit status, or 128 + signal.
    int stop(int signal = SIGTERM) {
        if (pid <= 0) return -1;
        ::kill(pid, signal);
        int status = 0;
        ::waitpid(pid, &status, 0);
        pid = 0;
        return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
    }

    int handBack() const {
        std::vector<std::string> arguments{HELPER_BINARY, "--hand-back"};
        for (const std::string& p : places()) arguments.push_back(p);
        int status = 0;
        ::waitpid(run(arguments), &status, 0);
        return WEXITSTATUS(status);
    }

    std::string get(const std::string& name) const { return FanFixture::get(chip / name).value_or(""); }

    std::size_t starts() const {
        const std::string text = logText();
        std::size_t count = 0;
        for (std::size_t at = 0; (at = text.find("fan helper started", at)) != std::string::npos; ++at) ++count;
        return count;
    }

    std::string logText() const {
        std::ifstream in(log);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    ~HelperChild() {
        if (pid > 0) stop(SIGKILL);
    }
};
