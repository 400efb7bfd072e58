// One whole run of the documentation pictures, offline and in a network namespace of its
// own (as `unshare -rn` gives it), in a child process of this one. Two figures against
// their targets: the run's wall time beside the time it waits on purpose (settle times
// and the samples' sleeps, summed by the run itself), at most 1.15 times; its peak
// resident memory (what GNU time's %M reads, from the child's rusage) beside its resident
// memory when the 20th picture appears, at most 1.3 times.
//
// Usage: tavrin-render-bench [OUT]   (OUT: where the pictures go; a fresh folder by default)

#include "Tavrin_Kelvane/Render/RenderCommand.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sched.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The resident memory of `pid` in KiB, from /proc/PID/status.
long residentKiB(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return 0;
}

std::size_t pictures(const fs::path& folder) {
    std::size_t count = 0;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        if (entry.path().extension() == ".png") ++count;
    return count;
}

// No network: the user namespace lets a user without privileges have one of its own.
bool isolateNetwork() {
    if (::geteuid() == 0) return ::unshare(CLONE_NEWNET) == 0;
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) return false;
    std::ofstream("/proc/self/setgroups") << "deny";
    std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
    std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 2 || (argc == 2 && argv[1][0] == '-')) {
        std::cerr << "usage: tavrin-render-bench [OUT]\n";
        return 2;
    }
    char pattern[] = "/tmp/tavrin-render-bench-XXXXXX";
    const fs::path root = ::mkdtemp(pattern);
    const fs::path out = argc > 1 ? fs::path(argv[1]) : root / "out";
    // Close-on-exec: what the run starts must not hold the end this program reads to.
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) return 1;
    // The scratch folder goes at the end, the pictures with it unless OUT was given.
    auto removeOwnFolder = [&] {
        std::error_code ignored;
        if (argc <= 1) fs::remove_all(root, ignored);
        else fs::remove(root, ignored);
    };

    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        if (!isolateNetwork()) std::cerr << "render bench: no network namespace; the run may reach the network\n";
        ::setenv("TAVRIN_RENDER_OFFLINE", "1", 1);
        std::ostringstream errors;
        Render::RenderSummary summary;
        const int status = Render::renderScreenshots(argc > 0 ? 1 : 0, argv, out.string(), false, errors, &summary);
        const std::string said = std::to_string(summary.waited) + " " + std::to_string(summary.missing) + "\n";
        [[maybe_unused]] ssize_t n = ::write(pipe[1], said.data(), said.size());
        ::_exit(status);
    }
    ::close(pipe[1]);
    long residentAt20 = 0;
    while (true) {
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child) {
            std::cerr << "render bench: the run ended before its 20th picture\n";
            removeOwnFolder();
            return 1;
        }
        if (pictures(out) >= 20) {
            residentAt20 = residentKiB(child);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    char said[128] = {};
    [[maybe_unused]] ssize_t n = ::read(pipe[0], said, sizeof said - 1);
    double waited = 0;
    int missing = 0;
    std::sscanf(said, "%lf %d", &waited, &missing);

    std::printf("pictures            %zu (not written: %d, exit %d)\n", pictures(out), missing,
                WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    std::printf("wall                %.1f s\n", wall);
    std::printf("waits               %.1f s\n", waited);
    std::printf("wall / waits        %.3f (target <= 1.15)\n", waited > 0 ? wall / waited : 0.0);
    std::printf("peak RSS            %.1f MB\n", usage.ru_maxrss / 1024.0);
    std::printf("RSS at 20th picture %.1f MB\n", residentAt20 / 1024.0);
    std::printf("peak / at 20th      %.3f (target <= 1.3)\n",
                residentAt20 > 0 ? double(usage.ru_maxrss) / double(residentAt20) : 0.0);
    removeOwnFolder();
    return 0;
}
