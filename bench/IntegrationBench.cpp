// The assistant link's status on a large ~/.claude.json (30 MB of project history, the
// server's entry at the end), beside jq answering the same question about the file. The
// `claude` command lies in one of its install folders, so no login shell is started.
// Counters: the file's size and how much the status call raised the peak resident set.

#include "ProgramRun.hpp"

#include "VantorCore/Assistant/Integration.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

constexpr std::uintmax_t fileBytes = 30ull << 20;

fs::path madeHome;

// A home with a large ~/.claude.json and a `claude` in ~/.local/bin; made once per run and
// removed when the run ends.
const fs::path& benchHome() {
    static const fs::path home = [] {
        char pattern[] = "/tmp/tavrin-bench-home-XXXXXX";
        fs::path made = ::mkdtemp(pattern);
        madeHome = made;
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(madeHome, ignored);
        });
        fs::create_directories(made / ".local/bin");
        std::ofstream(made / ".local/bin/claude") << "#!/bin/sh\n";
        fs::permissions(made / ".local/bin/claude", fs::perms(0755));
        std::ofstream out(made / ".claude.json", std::ios::binary);
        out << R"({"numStartups":412,"installMethod":"npm","projects":{)";
        std::uintmax_t written = 0;
        for (int project = 0; written < fileBytes; ++project) {
            std::string entry = (project ? "," : "") + std::string(R"("/home/owner/src/project-)") +
                                std::to_string(project) + R"j(":{"allowedTools":["Bash(make:*)"],"history":[)j";
            for (int line = 0; line < 40; ++line)
                entry += (line ? "," : "") + std::string(R"({"display":"please run the tests in tests/unit/)") +
                         std::to_string(line) + R"( again and fix the failing case \"parse\" with care","pastedContents":{}})";
            entry += R"(],"mcpServers":{},"hasTrustDialogAccepted":true,"lastCost":0.4127})";
            out << entry;
            written += entry.size();
        }
        out << R"(},"mcpServers":{"other":{"command":"/usr/bin/other"},"tavrin-vantor":{"type":"stdio","command":")"
            << (made / ".local/bin/tavvan").string() << R"(","args":["mcp"]}}})";
        return made;
    }();
    return home;
}

long peakKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

void BM_IntegrationStatusLargeClaudeJson(benchmark::State& state) {
    const fs::path& home = benchHome();
    ::setenv("HOME", home.c_str(), 1);
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
    const long before = peakKilobytes();
    bool registered = false;
    for (auto _ : state) {
        const Integration::Status status = Integration::status();
        registered = status.claudeCodeMCP && status.claudeCLI.has_value();
        benchmark::DoNotOptimize(registered);
    }
    if (!registered) state.SkipWithError("the server's entry was not found");
    state.counters["fileMB"] = static_cast<double>(fs::file_size(home / ".claude.json")) / (1 << 20);
    state.counters["peakGrowthMB"] = static_cast<double>(peakKilobytes() - before) / 1024;
}
BENCHMARK(BM_IntegrationStatusLargeClaudeJson)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_JqServerEntryLargeClaudeJson(benchmark::State& state) {
    const std::string file = (benchHome() / ".claude.json").string();
    for (auto _ : state) benchtools::runProgram({"/usr/bin/jq", "-e", R"(.mcpServers["tavrin-vantor"])", file});
}
BENCHMARK(BM_JqServerEntryLargeClaudeJson)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
