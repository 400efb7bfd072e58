#pragma once
// Apps to quit in tests, installed as a running AppImage is: a mount folder
// /tmp/.mount_<Name><random>/ holding a desktop entry and a copy of a system program,
// started from there. One copy of `sleep` quits on SIGTERM; one copy of `bash` that runs
// `trap '' TERM` ignores it (and its SIGKILL still works).

#include "Platform/ProcessSignals.hpp"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

class TestApp {
public:
    enum class Kind { quitsOnTerm, ignoresTerm };

    // `name` is the app's name (letters only) and its desktop file id in lower case.
    // With `asUser`, the program runs under that uid (the test must be root).
    explicit TestApp(const std::string& name, Kind kind = Kind::quitsOnTerm, std::optional<uid_t> asUser = {})
        : name_(name) {
        std::string pattern = "/tmp/.mount_" + name + "XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        root_ = pattern;
        ::chmod(root_.c_str(), 0755);
        id_ = lowered(name);
        program_ = root_ + "/" + id_;
        std::filesystem::copy_file(kind == Kind::quitsOnTerm ? "/bin/sleep" : "/bin/bash", program_);
        ::chmod(program_.c_str(), 0755);
        std::ofstream(root_ + "/" + id_ + ".desktop")
            << "[Desktop Entry]\nType=Application\nName=" << name << "\nExec=" << id_ << "\nIcon=" << id_ << "\n";
        const std::string fifo = root_ + "/still";
        if (kind == Kind::ignoresTerm && ::mkfifo(fifo.c_str(), 0666) != 0) throw std::runtime_error("mkfifo failed");
        const pid_t parent = ::getpid();
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setpgid(0, 0);
            if (asUser && ::setuid(*asUser) != 0) ::_exit(120);
            // A test program that crashes takes its apps with it: none is left holding the
            // run's output open. (Set after the change of user, which clears it.)
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent) ::_exit(121);
            if (kind == Kind::quitsOnTerm) {
                ::execl(program_.c_str(), id_.c_str(), "3600", static_cast<char*>(nullptr));
            } else {
                // Reads a pipe nobody writes, with SIGTERM ignored.
                const std::string script = "trap '' TERM; exec 3<>'" + fifo + "'; read -r -u 3";
                ::execl(program_.c_str(), id_.c_str(), "-c", script.c_str(), static_cast<char*>(nullptr));
            }
            ::_exit(127);
        }
        // Running the copied program, as the user asked for, and past its `trap` when it
        // ignores TERM: a TERM sent before that would end it. A loaded machine may take
        // seconds to get there.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!started(asUser, kind) && std::chrono::steady_clock::now() < until) ::usleep(1000);
        startTicks_ = ProcessSignals::startTicks(pid_).value_or(0);
    }

    ~TestApp() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            reap();
        }
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    TestApp(const TestApp&) = delete;
    TestApp& operator=(const TestApp&) = delete;

    const std::string& name() const { return name_; }
    const std::string& root() const { return root_; }
    const std::string& id() const { return id_; }
    const std::string& program() const { return program_; }
    pid_t pid() const { return pid_; }
    std::uint64_t startTicks() const { return startTicks_; }

    // Still the process that was started (a zombie has ended).
    bool running() const { return ProcessSignals::alive(pid_, startTicks_); }

    // Waits for the app's end: its exit status, or 128 + the signal that ended it.
    int reap() {
        if (status_) return *status_;
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0) {
            if (errno != EINTR) return -1;
        }
        status_ = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
        return *status_;
    }

private:
    static std::string lowered(std::string text) {
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    }

    bool started(std::optional<uid_t> asUser, Kind kind) const {
        std::error_code error;
        const auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(pid_) + "/exe", error);
        if (error || exe.string() != program_) return false;
        struct stat info {};
        if (asUser && (::stat(("/proc/" + std::to_string(pid_)).c_str(), &info) != 0 || info.st_uid != *asUser))
            return false;
        return kind != Kind::ignoresTerm || ignoresTerm();
    }

    // Whether the process has set TERM aside (the SigIgn mask of /proc/PID/status).
    bool ignoresTerm() const {
        std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("SigIgn:", 0) != 0) continue;
            const unsigned long long mask = std::strtoull(line.c_str() + 7, nullptr, 16);
            return (mask >> (SIGTERM - 1)) & 1;
        }
        return false;
    }

    std::string name_;
    std::string root_;
    std::string id_;
    std::string program_;
    pid_t pid_ = -1;
    std::uint64_t startTicks_ = 0;
    std::optional<int> status_;
};
