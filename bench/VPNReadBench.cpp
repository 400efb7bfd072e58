// What one VPN reading costs the sampling tick: VPNDetect::read() over 50 links (10 of
// them tunnels, 40 with default routes beside them) beside ip reading the same facts, all
// inside a network namespace of their own (unshare -rn) made for the run. A reading takes
// the links with their counters, their addresses and the default routes: ip shows them
// with three commands (`ip -j -s link show`, `ip -j address show`, `ip -j route show
// default`), the three a program that read them through ip would run at every tick, as
// the internet guard's benchmark compares its reading with the two it would need. The
// target: read() within a fifth of the three's time. (It was set against the first of
// them alone, a third of what the reading reads.) `ip -j -s link show` alone is kept
// beside them.

#include "ProgramRun.hpp"
#include "VantorCore/NetTrail/VPNDetect.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sched.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int samples = 200;

// The links, as veth pairs (a pair has a carrier once both ends are up): wg0-wg9, each
// paired with one of eth0-eth9, and eth10-eth39 paired among themselves; every link has
// an address, every eth link a default route.
std::string linkScript() {
    auto pair = [](const std::string& a, const std::string& b) { return "link add " + a + " type veth peer name " + b + "\n"; };
    auto configure = [](const std::string& name, const std::string& net, bool route, int metric) {
        std::string lines = "address add " + net + ".2/24 dev " + name + "\nlink set " + name + " up\n";
        if (route) lines += "route add default via " + net + ".1 dev " + name + " metric " + std::to_string(metric) + "\n";
        return lines;
    };
    std::string script;
    for (int i = 0; i < 10; ++i) script += pair("wg" + std::to_string(i), "eth" + std::to_string(i));
    for (int i = 10; i < 40; i += 2) script += pair("eth" + std::to_string(i), "eth" + std::to_string(i + 1));
    for (int i = 0; i < 10; ++i) script += configure("wg" + std::to_string(i), "10.9." + std::to_string(i), false, 0);
    for (int i = 0; i < 40; ++i) script += configure("eth" + std::to_string(i), "10.8." + std::to_string(i), true, 100 + i);
    return script;
}

// Seconds per run of `run`, one per sample, measured in a child inside a fresh network
// namespace holding the links; empty when such a namespace cannot be made here.
template <class Run> std::vector<double> inNamespace(Run run) {
    int pipe[2];
    if (::pipe(pipe) != 0) return {};
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipe[0]);
        uid_t uid = ::getuid();
        gid_t gid = ::getgid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) ::_exit(1);
        // Root inside the namespace, so that ip keeps its rights over the namespace's links.
        auto put = [](const char* path, const std::string& text) {
            int out = ::open(path, O_WRONLY | O_CLOEXEC);
            bool ok = out >= 0 && ::write(out, text.data(), text.size()) == static_cast<ssize_t>(text.size());
            if (out >= 0) ::close(out);
            return ok;
        };
        if (!put("/proc/self/setgroups", "deny") || !put("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !put("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
            ::_exit(1);
        }
        char file[] = "/tmp/vpn-bench-XXXXXX";
        int fd = ::mkstemp(file);
        std::string script = linkScript();
        if (fd < 0 || ::write(fd, script.data(), script.size()) != static_cast<ssize_t>(script.size())) ::_exit(1);
        ::close(fd);
        std::string command = std::string("ip -batch ") + file + " >/dev/null 2>&1";
        int status = std::system(command.c_str());
        ::unlink(file);
        if (status != 0) ::_exit(1);
        for (int i = 0; i < samples; ++i) {
            auto start = std::chrono::steady_clock::now();
            run();
            double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (::write(pipe[1], &seconds, sizeof seconds) != sizeof seconds) ::_exit(1);
        }
        ::_exit(0);
    }
    ::close(pipe[1]);
    std::vector<double> times;
    double seconds = 0;
    while (::read(pipe[0], &seconds, sizeof seconds) == sizeof seconds) times.push_back(seconds);
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return times;
}

void reportMean(benchmark::State& state, const std::vector<double>& times) {
    if (times.empty()) {
        state.SkipWithError("unshare -rn is not permitted here");
        for (auto _ : state) {
        }
        return;
    }
    std::size_t i = 0;
    for (auto _ : state) state.SetIterationTime(times[i++ % times.size()]);
}

void BM_VPNIpLinkShow(benchmark::State& state) {
    static const std::vector<double> times = inNamespace([] {
        benchtools::runProgram({"/usr/sbin/ip", "-j", "-s", "link", "show"});
    });
    reportMean(state, times);
}

void BM_VPNIpThreeShows(benchmark::State& state) {
    static const std::vector<double> times = inNamespace([] {
        benchtools::runProgram({"/usr/sbin/ip", "-j", "-s", "link", "show"});
        benchtools::runProgram({"/usr/sbin/ip", "-j", "address", "show"});
        benchtools::runProgram({"/usr/sbin/ip", "-j", "route", "show", "default"});
    });
    reportMean(state, times);
}

void BM_VPNDetectRead(benchmark::State& state) {
    static const std::vector<double> times = inNamespace([] {
        VPNDetect::Sources sources;
        sources.systemBus = "unix:path=/nonexistent/bus";
        benchmark::DoNotOptimize(VPNDetect::read(sources));
    });
    reportMean(state, times);
}

}  // namespace

// One report each: the mean of the samples taken in the namespace.
BENCHMARK(BM_VPNIpLinkShow)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(samples);
BENCHMARK(BM_VPNIpThreeShows)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(samples);
BENCHMARK(BM_VPNDetectRead)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(samples);
