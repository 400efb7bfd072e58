#pragma once
// The multiplexer's control socket played by tests/driver/fake-quillo: started on a
// script, waited for until its socket is there, killed and reaped when the test ends.

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

class FakeQuillo {
public:
    // Plays `script` at `socket`, logging to `log`; `prefix` runs it through another
    // program first (setpriv, say).
    FakeQuillo(const std::filesystem::path& socket, const std::string& script, std::filesystem::path log,
               std::vector<std::string> prefix = {})
        : log_(std::move(log)) {
        const std::filesystem::path scriptFile = log_.string() + ".script";
        std::ofstream(scriptFile) << script;
        std::vector<std::string> words = std::move(prefix);
        for (const std::string& word : {std::string(FAKE_QUILLO), socket.string(), scriptFile.string(), log_.string()})
            words.push_back(word);
        // Made before the fork: the child of a process with threads only calls exec.
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        const pid_t parent = ::getpid();
        pid_ = ::fork();
        if (pid_ == 0) {
            // A test program that crashes takes it with it.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent) ::_exit(121);
            ::execvp(argv[0], argv.data());
            ::_exit(127);
        }
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!std::filesystem::exists(socket) && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ~FakeQuillo() {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    FakeQuillo(const FakeQuillo&) = delete;
    FakeQuillo& operator=(const FakeQuillo&) = delete;

    pid_t pid() const { return pid_; }

    // What the server logged so far.
    std::string log() const {
        std::ifstream in(log_);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Waits up to a minute until the log holds `text`.
    bool logs(const std::string& text) const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (log().find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

private:
    std::filesystem::path log_;
    pid_t pid_ = -1;
};
