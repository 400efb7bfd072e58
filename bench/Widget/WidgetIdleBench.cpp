// The desktop widget left alone on a virtual display (run under xvfb-run) beside a
// one-QLabel program that reads the same file on the same events: widget.json rewritten
// every 3 s as the application does, the reload file replaced every 30 s (ten times as often
// as the application asks). Over TAVRIN_WIDGET_IDLE_SECONDS (600 by default) after both
// have settled, each one's CPU time (from /proc/PID/schedstat) and resident memory at the
// end are compared. The targets: CPU at most 1.5 times, memory at most 1.3 times the label's.
//
// The default run takes over ten minutes; the quick one is
// `TAVRIN_WIDGET_IDLE_SECONDS=30 xvfb-run -a tavrin-widget-bench` (under a minute).

#include "VantorCore/Companion/WidgetSnapshot.hpp"
#include "widget/LoadWidget.hpp"

#include "Platform/Files.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <utility>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

pid_t start(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = 0;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Nanoseconds the process has run on a CPU.
double cpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
    double ns = 0;
    in >> ns;
    return ns / 1e9;
}

// Its resident memory in KiB.
double residentKiB(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    double value = 0;
    while (in >> key) {
        if (key == "VmRSS:") {
            in >> value;
            return value;
        }
        std::getline(in, key);
    }
    return 0;
}

// How the program ended when it did: empty while it still runs. It is left unreaped.
std::string endedHow(pid_t pid) {
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != pid) return "";
    if (info.si_code == CLD_EXITED) return "ended with status " + std::to_string(info.si_status);
    return "was killed by signal " + std::to_string(info.si_status);
}

// Why the run measured nothing, or empty when both programs ran throughout and were read.
std::string whyNotMeasured(pid_t widget, pid_t label, double widgetRSS, double labelRSS) {
    const std::string display = std::getenv("DISPLAY") ? "" : " (no DISPLAY: run it under xvfb-run -a)";
    for (const auto& [pid, name] : {std::pair{widget, "the widget"}, std::pair{label, "the one-label reference"}}) {
        if (std::string how = endedHow(pid); !how.empty()) return std::string(name) + " " + how + " before the end" + display;
    }
    if (widgetRSS <= 0 || labelRSS <= 0) return "the resident memory of a program could not be read";
    return "";
}

WidgetSnapshot summary(int tick) {
    WidgetSnapshot s;
    s.date = Clock::now();
    s.level = LoadLevel::busy;
    s.health = 81;
    s.cpu = 0.3 + (tick % 7) * 0.05;
    s.memoryUsed = std::uint64_t{11} << 30;
    s.memoryTotal = std::uint64_t{32} << 30;
    s.cpuCelsius = 60 + tick % 5;
    s.jobs = 3;
    s.disks = {{"root", std::int64_t{120} << 30, std::int64_t{500} << 30, false},
               {"data", std::int64_t{900} << 30, std::int64_t{2000} << 30, true}};
    s.apps = {{"cc1plus", "/usr/lib/gcc", 180.0 + tick % 3, std::uint64_t{2} << 30, false},
              {"claude", "/usr/bin/claude", 40.0, std::uint64_t{1} << 30, true}};
    return s;
}

void BM_WidgetIdleBesideALabel(benchmark::State& state) {
    const char* set = std::getenv("TAVRIN_WIDGET_IDLE_SECONDS");
    const double seconds = set ? std::atof(set) : 600;
    char pattern[] = "/tmp/tavrin-widget-bench-XXXXXX";
    const fs::path folder = ::mkdtemp(pattern) ? fs::path(pattern) : fs::path("/tmp/tavrin-widget-bench");
    ::setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    Files::createDirectories(LoadWidget::groupFolder());
    summary(0).save(LoadWidget::snapshotFile());
    for (auto _ : state) {
        const pid_t widget = start({TAVRIN_WIDGET_BINARY, "--family", "large"});
        const pid_t label = start({WIDGET_LABEL_REFERENCE});
        if (!widget || !label) {
            for (pid_t pid : {widget, label}) {
                if (pid == 0) continue;
                ::kill(pid, SIGTERM);
                ::waitpid(pid, nullptr, 0);
            }
            state.SkipWithError("could not start the programs");
            break;
        }
        std::this_thread::sleep_for(std::chrono::seconds(5));
        const double widgetBefore = cpuSeconds(widget), labelBefore = cpuSeconds(label);
        const auto begin = std::chrono::steady_clock::now();
        for (int tick = 1;; ++tick) {
            std::this_thread::sleep_until(begin + std::chrono::seconds(3 * tick));
            if (std::chrono::steady_clock::now() - begin >= std::chrono::duration<double>(seconds)) break;
            summary(tick).save(LoadWidget::snapshotFile());
            if (tick % 10 == 0) Files::replaceUnsynced(LoadWidget::reloadFile(), std::to_string(tick) + "\n");
        }
        const double widgetCPU = cpuSeconds(widget) - widgetBefore, labelCPU = cpuSeconds(label) - labelBefore;
        const double widgetRSS = residentKiB(widget), labelRSS = residentKiB(label);
        const std::string why = whyNotMeasured(widget, label, widgetRSS, labelRSS);
        for (pid_t pid : {widget, label}) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
        if (!why.empty()) {
            state.SkipWithError(why.c_str());
            break;
        }
        state.counters["seconds"] = seconds;
        state.counters["widget_cpu_ms"] = widgetCPU * 1000;
        state.counters["label_cpu_ms"] = labelCPU * 1000;
        state.counters["cpu_ratio"] = widgetCPU / std::max(labelCPU, 1e-6);
        state.counters["widget_rss_kib"] = widgetRSS;
        state.counters["label_rss_kib"] = labelRSS;
        state.counters["rss_ratio"] = widgetRSS / labelRSS;
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}
BENCHMARK(BM_WidgetIdleBesideALabel)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
