#pragma once
// The built application for the benchmarks that run it: started as a session would start
// it but on the offscreen platform, in a home of its own, with its threads' CPU and its
// memory read from /proc.

#include "../Monitors.hpp"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace benchtools {

// A folder of its own for one run, removed with it.
class TempFolder {
public:
    TempFolder() {
        char pattern[] = "/tmp/tavrin-kelvane-bench-XXXXXX";
        if (::mkdtemp(pattern)) path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Marks `home` as one where the application has run before: the first-run tour is done,
// so it starts as it does at every login, with its menu-bar items and no window.
inline void markTourDone(const std::filesystem::path& home) {
    const std::filesystem::path folder = home / "config" / "TavrinVantor";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "com.plorva.TavrinVantor.json") << "{\"firstRunTourDone\":true}\n";
}

class RunningApplication {
public:
    explicit RunningApplication(const std::filesystem::path& home) {
        std::vector<std::string> environment = {"TAVVAN_STORE_DIR=" + (home / "store").string(),
                                                "XDG_CONFIG_HOME=" + (home / "config").string(),
                                                "XDG_DATA_HOME=" + (home / "data").string(),
                                                "XDG_CACHE_HOME=" + (home / "cache").string(),
                                                "HOME=" + home.string(), "QT_QPA_PLATFORM=offscreen",
                                                "PATH=/usr/bin:/bin", "LANG=C.UTF-8"};
        std::vector<char*> envp;
        for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        std::string program = TAVRIN_KELVANE_BINARY;
        char* argv[] = {program.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (::posix_spawn(&pid_, argv[0], &actions, nullptr, argv, envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~RunningApplication() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    RunningApplication(const RunningApplication&) = delete;
    RunningApplication& operator=(const RunningApplication&) = delete;
    pid_t pid() const { return pid_; }

    // CPU seconds of the first thread called `comm` (the GUI thread is the process's own id).
    double threadCpu(const std::string& comm) const {
        std::error_code error;
        for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid_) + "/task", error)) {
            std::string name;
            std::getline(std::ifstream(task.path() / "comm"), name);
            if (name == comm) return threadCpuSeconds(pid_, std::stoi(task.path().filename().string()));
        }
        return 0;
    }
    double guiCpu() const { return threadCpuSeconds(pid_, pid_); }
    // All its threads, those that have ended included.
    double processCpu() const { return processCpuSeconds(pid_); }

    // A field of its status file in KiB ("VmHWM", "RssFile") or as a count ("Threads");
    // 0 when it cannot be read.
    long status(const std::string& field) const {
        std::ifstream file("/proc/" + std::to_string(pid_) + "/status");
        for (std::string line; std::getline(file, line);)
            if (line.rfind(field + ":", 0) == 0) return std::atol(line.c_str() + field.size() + 1);
        return 0;
    }

private:
    pid_t pid_ = -1;
};

}  // namespace benchtools
