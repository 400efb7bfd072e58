// A status round trip to the fan helper over its socket, idle and behind a queued
// setFan, beside a plain echo of a line of the same size over a Unix socket in the same
// run. The idle round trip's target is within five times the echo's. The helper runs as
// a child over a fixture fan tree; its link trusts only root, so this runs as root.

#include "Platform/UnixSocket.hpp"
#include "VantorCore/Fans/HelperService.hpp"
#include "VantorCore/Fans/FanHelperProtocol.hpp"

#include <benchmark/benchmark.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The helper over a two-fan fixture, for the whole run.
struct Helper {
    fs::path folder;
    fs::path socket;
    pid_t pid = 0;

    Helper() {
        char pattern[] = "/tmp/tavrin-fan-bench-XXXXXX";
        folder = ::mkdtemp(pattern);
        const fs::path chip = folder / "sys/class/hwmon/hwmon0";
        fs::create_directories(chip);
        for (auto [name, value] : {std::pair{"name", "nct6775"}, {"fan1_input", "1200"}, {"fan1_min", "1200"},
                                   {"fan1_max", "5700"}, {"pwm1", "60"}, {"pwm1_enable", "2"}, {"fan2_input", "2400"},
                                   {"fan2_min", "1200"}, {"fan2_max", "5700"}, {"pwm2", "110"}, {"pwm2_enable", "2"}})
            std::ofstream(chip / name) << value << "\n";
        fs::create_directories(folder / "run");
        socket = folder / "run/fan-helper.sock";
        const std::string self = fs::read_symlink("/proc/self/exe").string();
        pid = ::fork();
        if (pid == 0) {
            ::execl(HELPER_BINARY, HELPER_BINARY, "--socket", socket.c_str(), "--app", self.c_str(), "--uid", "0",
                    "--sys", (folder / "sys").c_str(), "--state", (folder / "state.json").c_str(), nullptr);
            ::_exit(127);
        }
        for (int i = 0; i < 1000 && !fs::exists(socket); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ~Helper() {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

Helper& helper() {
    static Helper instance;
    return instance;
}

std::string status(FanHelperProtocol& link) {
    std::promise<std::string> text;
    link.status([&](std::string t) { text.set_value(std::move(t)); });
    return text.get_future().get();
}

void BM_FanHelperStatusIdle(benchmark::State& state) {
    if (::geteuid() != 0) return state.SkipWithError("the helper's link trusts only root");
    auto link = connectFanHelper(helper().socket, [] {});
    if (!link) return state.SkipWithError("no helper");
    for (auto _ : state) benchmark::DoNotOptimize(status(*link));
}
BENCHMARK(BM_FanHelperStatusIdle)->UseRealTime();

void BM_FanHelperStatusBehindSetFan(benchmark::State& state) {
    if (::geteuid() != 0) return state.SkipWithError("the helper's link trusts only root");
    auto link = connectFanHelper(helper().socket, [] {});
    if (!link) return state.SkipWithError("no helper");
    for (auto _ : state) {
        link->setFan(0, "manual", 3000, [](bool, std::string) {});
        benchmark::DoNotOptimize(status(*link));
    }
    link->resetAll([](bool) {});
    status(*link);
}
BENCHMARK(BM_FanHelperStatusBehindSetFan)->UseRealTime();

// The helper's own share of a round trip: the status document made in-process.
void BM_FanHelperStatusDocument(benchmark::State& state) {
    HelperService service({helper().folder / "sys", {}, helper().folder / "bench-state.json"}, [] { return 0.0; },
                          [](const std::string&) {}, [] { return 0; });
    for (auto _ : state) benchmark::DoNotOptimize(service.status());
}
BENCHMARK(BM_FanHelperStatusDocument);

// The floor: a line of a status's size out and back over a Unix socket.
void BM_UnixSocketEcho(benchmark::State& state) {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return state.SkipWithError("socketpair");
    std::thread echo([fd = pair[1]] {
        std::string line;
        char chunk[4096];
        for (ssize_t n; (n = ::recv(fd, chunk, sizeof chunk, 0)) > 0;) {
            line.append(chunk, static_cast<std::size_t>(n));
            if (line.back() == '\n') {
                if (::send(fd, line.data(), line.size(), MSG_NOSIGNAL) < 0) return;
                line.clear();
            }
        }
    });
    const std::string line(200, 'x');
    const std::string request = line + "\n";
    for (auto _ : state) {
        ::send(pair[0], request.data(), request.size(), MSG_NOSIGNAL);
        std::string reply;
        char chunk[4096];
        while (reply.empty() || reply.back() != '\n') {
            ssize_t n = ::recv(pair[0], chunk, sizeof chunk, 0);
            if (n <= 0) break;
            reply.append(chunk, static_cast<std::size_t>(n));
        }
        benchmark::DoNotOptimize(reply);
    }
    ::shutdown(pair[0], SHUT_RDWR);
    echo.join();
    ::close(pair[0]);
    ::close(pair[1]);
}
BENCHMARK(BM_UnixSocketEcho)->UseRealTime();

}  // namespace
