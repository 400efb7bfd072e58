// The flow statistics source beside `ss -tupnai` on the same sockets, in a network namespace
// of its own (the program runs itself again under `unshare -rn`, loopback up): 2,000
// established loopback TCP connections and 200 connected UDP sockets held by 50 processes.
//
// - PassWithNoNewSocket: one period of the source once every socket is known: the four
//   dumps and the table (target: at most 0.3 x ss).
// - PassWithAllNew: one period in which every socket is new: the dumps, the table and one
//   look through the processes' descriptors for their holders (target: at most 1.0 x ss).
// - Ss: one run of `ss -tupnai`, output thrown away.
// - CpuAt50NewPerSecond / SsCpuOncePerSecond: CPU seconds over 60 s while another process
//   makes 50 new connections a second (each held 2 s): the running source with its 1 s
//   period, then `ss -tupnai` once a second (target: the source at most 0.5 x ss).

#include "Platform/FlowStatistics.hpp"
#include "Platform/FlowTracker.hpp"
#include "Platform/SockDiag.hpp"
#include "Platform/SocketOwners.hpp"

#include "ProgramRun.hpp"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int processes = 50;
constexpr int connections = 2000;
constexpr int udpSockets = 200;
constexpr int newPerSecond = 50;
constexpr int cpuSeconds = 60;
constexpr const char* inside = "TAVRIN_FLOW_BENCH_IN_NAMESPACE";

std::string ssProgram() { return "/usr/bin/ss"; }

int listenOnLoopback(std::uint16_t& port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 4096) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) != 0) {
        std::perror("listen");
        std::exit(1);
    }
    port = ntohs(a.sin_port);
    return fd;
}

int connectTo(int type, std::uint16_t port) {
    int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        std::perror("connect");
        std::exit(1);
    }
    return fd;
}

// The 50 holders: one accepts every connection and holds the server ends, 49 connect and
// hold the client ends, the UDP sockets spread over all. They live until `hold` reaches its
// end, when this program closes `holdWriter` (or ends): each holder closes its own copy of
// that write end first, as a fork does not honour close-on-exec.
void startScene(int hold, int holdWriter, int ready) {
    std::uint16_t port = 0;
    int listener = listenOnLoopback(port);
    const int clients = processes - 1;
    if (::fork() == 0) {
        ::close(holdWriter);
        std::vector<int> held;
        for (int i = 0; i < connections; ++i) held.push_back(::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC));
        for (int i = 0; i < udpSockets - clients * (udpSockets / clients); ++i) held.push_back(connectTo(SOCK_DGRAM, 9));
        char byte = 1;
        if (::write(ready, &byte, 1) != 1) ::_exit(1);
        ::close(ready);  // so this program sees the end of `ready` should another holder fail
        while (::read(hold, &byte, 1) > 0) {
        }
        ::_exit(0);
    }
    ::close(listener);
    for (int c = 0; c < clients; ++c) {
        if (::fork() != 0) continue;
        ::close(holdWriter);
        std::vector<int> held;
        int mine = connections / clients + (c < connections % clients ? 1 : 0);
        for (int i = 0; i < mine; ++i) held.push_back(connectTo(SOCK_STREAM, port));
        for (int i = 0; i < udpSockets / clients; ++i) held.push_back(connectTo(SOCK_DGRAM, 9));
        char byte = 1;
        if (::write(ready, &byte, 1) != 1) ::_exit(1);
        ::close(ready);  // so this program sees the end of `ready` should another holder fail
        while (::read(hold, &byte, 1) > 0) {
        }
        ::_exit(0);
    }
}

// A process making `newPerSecond` connections a second to itself, each held two seconds,
// until it is killed; it dies with this program should that end first.
pid_t startChurn() {
    pid_t parent = ::getpid();
    pid_t pid = ::fork();
    if (pid != 0) return pid;
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(0);
    std::uint16_t port = 0;
    int listener = listenOnLoopback(port);
    std::deque<std::pair<std::chrono::steady_clock::time_point, std::pair<int, int>>> open;
    auto next = std::chrono::steady_clock::now();
    for (;;) {
        next += std::chrono::milliseconds(1000 / newPerSecond);
        std::this_thread::sleep_until(next);
        int client = connectTo(SOCK_STREAM, port);
        int server = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        open.push_back({std::chrono::steady_clock::now(), {client, server}});
        while (!open.empty() && std::chrono::steady_clock::now() - open.front().first > std::chrono::seconds(2)) {
            ::close(open.front().second.first);
            ::close(open.front().second.second);
            open.pop_front();
        }
    }
}

std::vector<SockDiag::Socket> table(SockDiag::Channel& channel) {
    std::vector<SockDiag::Socket> all;
    for (int family : {AF_INET, AF_INET6}) {
        auto tcp = channel.dump(family, IPPROTO_TCP, SockDiag::flowStates, true);
        auto udp = channel.dump(family, IPPROTO_UDP, SockDiag::allStates, false);
        all.insert(all.end(), tcp.begin(), tcp.end());
        all.insert(all.end(), udp.begin(), udp.end());
    }
    return all;
}

FlowTracker newTracker() {
    std::uint32_t uid = ::getuid();
    return FlowTracker(uid, [uid](const std::unordered_set<std::uint64_t>& inodes) {
        return SocketOwners::find("/proc", uid, inodes);
    });
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void PassWithNoNewSocket(benchmark::State& state) {
    SockDiag::Channel channel;
    FlowTracker tracker = newTracker();
    tracker.table(table(channel), true, 0);
    std::size_t flows = tracker.flows();
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        auto events = tracker.table(table(channel), true, 1);
        benchmark::DoNotOptimize(events);
        state.SetIterationTime(secondsSince(start));
    }
    state.counters["flows"] = static_cast<double>(flows);
}

void PassWithAllNew(benchmark::State& state) {
    SockDiag::Channel channel;
    std::size_t opened = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        FlowTracker tracker = newTracker();
        auto events = tracker.table(table(channel), true, 1);
        state.SetIterationTime(secondsSince(start));
        opened = 0;
        for (const auto& e : events) opened += e.pid != 0 ? 1 : 0;
    }
    state.counters["opened_with_owner"] = static_cast<double>(opened);
}

void Ss(benchmark::State& state) {
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        benchtools::runProgram({ssProgram(), "-tupnai"});
        state.SetIterationTime(secondsSince(start));
    }
}

double cpuOf(int who) {
    rusage usage{};
    ::getrusage(who, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void CpuAt50NewPerSecond(benchmark::State& state) {
    for (auto _ : state) {
        pid_t churn = startChurn();
        std::size_t events = 0;
        FlowStatistics source;
        double before = cpuOf(RUSAGE_SELF);
        source.start([&events](const NtsEvent&) { ++events; }, 1.0);
        std::this_thread::sleep_for(std::chrono::seconds(cpuSeconds));
        source.stop();
        double used = cpuOf(RUSAGE_SELF) - before;
        ::kill(churn, SIGKILL);
        ::waitpid(churn, nullptr, 0);
        state.SetIterationTime(cpuSeconds);
        state.counters["cpu_seconds"] = used;
        state.counters["events"] = static_cast<double>(events);
    }
}

void SsCpuOncePerSecond(benchmark::State& state) {
    for (auto _ : state) {
        pid_t churn = startChurn();
        double before = cpuOf(RUSAGE_CHILDREN);
        auto next = std::chrono::steady_clock::now();
        for (int i = 0; i < cpuSeconds; ++i) {
            benchtools::runProgram({ssProgram(), "-tupnai"});
            next += std::chrono::seconds(1);
            std::this_thread::sleep_until(next);
        }
        double used = cpuOf(RUSAGE_CHILDREN) - before;
        ::kill(churn, SIGKILL);
        ::waitpid(churn, nullptr, 0);
        state.SetIterationTime(cpuSeconds);
        state.counters["cpu_seconds"] = used;
    }
}

BENCHMARK(PassWithNoNewSocket)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(PassWithAllNew)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(Ss)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(CpuAt50NewPerSecond)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(SsCpuOncePerSecond)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv(inside) == nullptr) {
        // Again, inside a network namespace of its own with loopback up.
        ::setenv(inside, "1", 1);
        std::vector<std::string> words{"/usr/bin/unshare", "-rn", "/bin/sh", "-c", "ip link set lo up && exec \"$0\" \"$@\""};
        for (int i = 0; i < argc; ++i) words.emplace_back(argv[i]);
        std::vector<char*> args;
        for (auto& w : words) args.push_back(w.data());
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        std::perror("unshare");
        return 1;
    }
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);
    if (files.rlim_cur < connections + 100) {
        std::fprintf(stderr, "flow bench: needs %d open files, may have %llu\n", connections + 100,
                     static_cast<unsigned long long>(files.rlim_cur));
        return 1;
    }
    int hold[2], ready[2];
    if (::pipe2(hold, O_CLOEXEC) != 0 || ::pipe2(ready, O_CLOEXEC) != 0) return 1;
    startScene(hold[0], hold[1], ready[1]);
    ::close(hold[0]);
    ::close(ready[1]);
    for (int i = 0; i < processes; ++i) {
        char byte;
        if (::read(ready[0], &byte, 1) != 1) {
            std::fprintf(stderr, "flow bench: a holder did not get ready\n");
            return 1;
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ::close(hold[1]);  // the holders end
    while (::wait(nullptr) > 0) {
    }
    return 0;
}
