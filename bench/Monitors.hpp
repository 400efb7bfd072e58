#pragma once
// Other process monitors run beside a benchmark, each refreshing on its own: htop at a
// pseudo-terminal of its own and top in batch mode, with their CPU time read from
// /proc/<pid>/stat. Both get a home folder of their own, so no one's settings change
// what they show and nothing they save is left behind.

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <ctime>
#include <unistd.h>
#include <vector>

namespace benchtools {

// utime + stime of the stat file at `path` in seconds; 0 when it cannot be read.
inline double statCpuSeconds(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return 0;
    char text[1024] = {};
    size_t n = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    std::string line(text, n);
    size_t close = line.rfind(')');
    if (close == std::string::npos) return 0;
    unsigned long long utime = 0, stime = 0;
    // After the name: state (field 3) ... utime (14), stime (15).
    if (std::sscanf(line.c_str() + close + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime,
                    &stime) != 2) {
        return 0;
    }
    return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// utime + stime of a process (all its threads) in seconds; 0 when it cannot be read.
inline double processCpuSeconds(pid_t pid) { return statCpuSeconds("/proc/" + std::to_string(pid) + "/stat"); }

// Time one thread of a process has run on a CPU, in seconds, to the nanosecond (the
// scheduler's count; stat's ticks are 10 ms, too coarse for a thread that is mostly
// idle); 0 when it cannot be read.
inline double threadCpuSeconds(pid_t pid, pid_t tid) {
    const std::string path = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) + "/schedstat";
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return 0;
    unsigned long long nanoseconds = 0;
    const int read = std::fscanf(f, "%llu", &nanoseconds);
    std::fclose(f);
    return read == 1 ? static_cast<double>(nanoseconds) / 1e9 : 0;
}

// CPU seconds of this process (all its threads, user and system) so far.
inline double ownProcessCpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// CPU seconds of the calling thread so far.
inline double callingThreadCpuSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// A monitor program running until it is destroyed.
class Monitor {
public:
    Monitor(const Monitor&) = delete;
    Monitor& operator=(const Monitor&) = delete;
    ~Monitor() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (terminal_ >= 0) ::close(terminal_);
        std::error_code ignored;
        if (!home_.empty()) std::filesystem::remove_all(home_, ignored);
    }

    bool running() const { return pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0; }
    double cpuSeconds() const { return pid_ > 0 ? processCpuSeconds(pid_) : 0; }

    // Reads what the program wrote to its terminal, so it never blocks on a full one.
    void drain() const {
        if (terminal_ < 0) return;
        char buffer[65536];
        while (::read(terminal_, buffer, sizeof buffer) > 0) {
        }
    }

    // Waits until `until`, draining the terminal meanwhile.
    void waitUntil(std::chrono::steady_clock::time_point until) const {
        while (std::chrono::steady_clock::now() < until) {
            drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        drain();
    }

    // htop refreshing every `tenths` tenths of a second at a 50 × 160 terminal.
    static Monitor htop(int tenths) {
        Monitor m;
        m.terminal_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        if (m.terminal_ < 0 || ::grantpt(m.terminal_) != 0 || ::unlockpt(m.terminal_) != 0) return m;
        winsize size{50, 160, 0, 0};
        ::ioctl(m.terminal_, TIOCSWINSZ, &size);
        const char* name = ::ptsname(m.terminal_);
        if (!name) return m;
        // A new session that opens the terminal makes it its controlling terminal.
        m.start({"/usr/bin/htop", "-d", std::to_string(tenths)}, name, POSIX_SPAWN_SETSID);
        return m;
    }

    // top in batch mode refreshing every `seconds`, its output thrown away.
    static Monitor topBatch(int seconds) {
        Monitor m;
        m.start({"/usr/bin/top", "-b", "-d", std::to_string(seconds)}, "/dev/null", 0);
        return m;
    }

private:
    Monitor() = default;
    Monitor(Monitor&& other) noexcept : pid_(other.pid_), terminal_(other.terminal_), home_(std::move(other.home_)) {
        other.pid_ = -1;
        other.terminal_ = -1;
        other.home_.clear();
    }

    void start(const std::vector<std::string>& arguments, const std::string& output, short flags) {
        char pattern[] = "/tmp/tavrin-bench-monitor-XXXXXX";
        if (!::mkdtemp(pattern)) return;
        home_ = pattern;
        std::vector<std::string> environment = {"HOME=" + home_.string(), "XDG_CONFIG_HOME=" + home_.string(),
                                                "TERM=xterm-256color", "LANG=C.UTF-8", "PATH=/usr/bin:/bin"};
        std::vector<char*> argv, envp;
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, output.c_str(), O_RDWR, 0);
        posix_spawn_file_actions_adddup2(&actions, 0, 1);
        posix_spawn_file_actions_adddup2(&actions, 0, 2);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, flags);
        pid_t pid = 0;
        if (::posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data()) == 0) pid_ = pid;
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }

    pid_t pid_ = -1;
    int terminal_ = -1;
    std::filesystem::path home_;
};

}  // namespace benchtools
