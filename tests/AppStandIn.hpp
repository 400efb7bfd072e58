#pragma once
// A process of ours named like the menu-bar application ("Tavrin Kelvane"), started with
// this test's environment as it is now (its data directory among it) plus `extra`, until
// the object goes. It sleeps: only its name and environment count.

#include "ChildProcess.hpp"

#include <filesystem>
#include <map>
#include <spawn.h>
#include <string>
#include <vector>

extern char** environ;

class AppStandIn {
public:
    explicit AppStandIn(const std::filesystem::path& folder, const std::map<std::string, std::string>& extra = {}) {
        // The kernel names a process after the file it runs: a link named like the application.
        const std::filesystem::path program = folder / "Tavrin Kelvane";
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (!std::filesystem::exists(program, error)) std::filesystem::create_symlink("/bin/sleep", program, error);
        std::vector<std::string> variables;
        for (char** entry = environ; *entry; ++entry) {
            const std::string text = *entry;
            if (!extra.count(text.substr(0, text.find('=')))) variables.push_back(text);
        }
        for (const auto& [name, value] : extra) variables.push_back(name + "=" + value);
        std::vector<char*> envp;
        for (std::string& variable : variables) envp.push_back(variable.data());
        envp.push_back(nullptr);
        std::string path = program.string();
        char seconds[] = "1000";
        char* argv[] = {path.data(), seconds, nullptr};
        if (::posix_spawn(&pid_, path.c_str(), nullptr, nullptr, argv, envp.data()) != 0) pid_ = -1;
    }
    ~AppStandIn() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        waitChild(pid_);
    }
    AppStandIn(const AppStandIn&) = delete;
    AppStandIn& operator=(const AppStandIn&) = delete;

    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};
