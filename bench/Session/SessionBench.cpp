// The multiplexer bridge and the live sessions beside the tools that read the same bytes:
// the source fed 100,000 events over 200 terminals by fake-quillo beside `jq -c .` over the
// same lines (processor time); a cold `tavvan live` over 300 projects, 3,000 old and 6 live
// 30 MB transcripts beside find | xargs grep -F -c of the reader's six markers; a warm
// rescan after one appended line per transcript beside a loop of tail -c 262144 | grep -c;
// and the peak memory of `tavvan live` with a 17 MiB line beside one without.

#include "../ProgramRun.hpp"
#include "SessionCore/Live/LiveSessions.hpp"
#include "SessionCore/Quillo/QuilloSource.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Joins the two fields into one figure: 2 s and 500,000 µs give 2.5.
double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }
// RUSAGE_SELF covers all threads of this process, so a source's worker threads count.
// RUSAGE_CHILDREN covers only children that have ended and been waited for, so callers take a
// difference around the run.
double cpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Made on the first call and shared by every fixture below. The process id in the name keeps two
// runs at the same time apart, and main removes the folder at the end.
const fs::path& benchFolder() {
    static const fs::path folder = [] {
        fs::path path = fs::temp_directory_path() / ("tavrin-session-bench-" + std::to_string(::getpid()));
        fs::create_directories(path);
        return path;
    }();
    return folder;
}

// Peak memory of `tavvan live` over one transcript with a 17 MiB line, beside the same
// transcript without it.
void BM_TavvanLivePeakMemoryWithA17MiBLine(benchmark::State& state) {
    const fs::path plain = benchFolder() / "plain";
    const fs::path big = benchFolder() / "big";
    // The two transcripts differ in the title line alone, so a difference between the peaks comes
    // from reading that line.
    for (const fs::path& h : {plain, big}) {
        const fs::path file = h / ".claude/projects/p/s.jsonl";
        fs::create_directories(file.parent_path());
        std::ofstream out(file);
        out << R"({"type":"user","message":{"content":"go"}})" "\n";
        // 17U << 20 is 17,825,792 characters, all on one line of JSON.
        if (h == big) out << R"({"type":"custom-title","customTitle":")" << std::string(17U << 20, 'x') << "\"}\n";
        out << R"({"type":"assistant","message":{"stop_reason":"tool_use","content":[]}})" "\n";
    }
    // GNU time reads the peak of a program it started itself, counted apart from this one.
    const auto peakKiB = [](const fs::path& h) {
        const fs::path report = benchFolder() / "peak.txt";
        // env replaces itself with tavvan, so the peak that time reports is tavvan's. %M is in
        // KiB, and -o keeps the figure apart from whatever the program prints.
        benchtools::runProgram({"/usr/bin/time", "-f", "%M", "-o", report.string(), "/usr/bin/env", "HOME=" + h.string(),
                                TAVVAN_BINARY, "live"});
        // Stays 0 when the report does not begin with a number.
        long kib = 0;
        std::ifstream(report) >> kib;
        return kib;
    };
    long without = 0;
    long with = 0;
    for (auto _ : state) {
        without = peakKiB(plain);
        with = peakKiB(big);
    }
    state.counters["rss_without_mib"] = static_cast<double>(without) / 1024;
    state.counters["rss_with_mib"] = static_cast<double>(with) / 1024;
    state.counters["growth_mib"] = static_cast<double>(with - without) / 1024;
}
// The work happens in child processes, so this process's own CPU time would show next to nothing;
// real time is reported instead.
BENCHMARK(BM_TavvanLivePeakMemoryWithA17MiBLine)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// One terminal as a JSON object. For i = 9 the address is "w2/t9" (9 % 7 = 2), the name "term 9"
// and the pid 10009. The events in feed() build addresses by the same formula and must keep
// matching it. The state goes in unescaped, so it must hold no quotes or backslashes.
std::string terminal(int i, const char* state) {
    return R"({"address":"w)" + std::to_string(i % 7) + "/t" + std::to_string(i) + R"(","name":"term )" + std::to_string(i) +
           R"(","status":{"app":"claude","state":")" + state + R"(","msg":"step )" + std::to_string(i) +
           R"("},"status_ms":1766000000000,"pid":)" + std::to_string(10000 + i) + R"(,"cols":120,"rows":40,"labels":{"vantor":"1"}})";
}

// The script fake-quillo plays, and the same JSON lines alone for jq.
struct Feed {
    fs::path script;
    fs::path lines;
};

// Written once, by whichever benchmark asks first, so either can run alone under a filter. Both
// streams close when the lambda returns, so the files are complete before a reader opens them.
const Feed& feed() {
    static const Feed made = [] {
        Feed f{benchFolder() / "feed.script", benchFolder() / "feed.jsonl"};
        std::ofstream script(f.script);
        std::ofstream lines(f.lines);
        std::string all;
        for (int i = 0; i < 200; ++i) all += (i ? "," : "") + terminal(i, "working");
        // The opening result names all 200 terminals, so the events that follow refer to terminals
        // already listed.
        const std::string first = R"({"id":2,"jsonrpc":"2.0","result":{"terminals":[)" + all + "]}}";
        script << "hello\nsend " << first << "\n";
        lines << first << "\n";
        const char* states[] = {"working", "blocked", "done", "working", "error"};
        for (int n = 0; n < 100000; ++n) {
            // 37 and 200 share no factor, so any 200 events in a row touch each terminal once, in
            // scattered order: 0, 37, 74, 111, 148, 185, 22 and so on.
            const int t = (n * 37) % 200;
            // A terminal comes round every 200 events, and 200 is a multiple of the 5 states, so
            // it gets the same state each time: w2/t37 is "blocked" at n = 1, 201 and 401. What
            // changes with each event is the message and status_ms, which rises by 1.
            const std::string line = R"({"jsonrpc":"2.0","method":"event","params":{"type":"status","terminal":"w)" +
                                     std::to_string(t % 7) + "/t" + std::to_string(t) + R"(","data":{"status":{"app":"claude","state":")" +
                                     states[n % 5] + R"(","msg":"step )" + std::to_string(n) + R"("},"status_ms":)" +
                                     std::to_string(1766000000000LL + n) + "}}}";
            script << "send " << line << "\n";
            lines << line << "\n";
        }
        // The end marker: the benchmark waits for a terminal with this address, which no generated
        // "w…/t…" address can equal. It must stay the last line of the script, or the wait would
        // end before all events were read.
        const std::string end = R"({"jsonrpc":"2.0","method":"event","params":{"type":"created","terminal":"END"}})";
        script << "send " << end << "\n";
        lines << end << "\n";
        return f;
    }();
    return made;
}

void BM_QuilloSourceHundredThousandEvents(benchmark::State& state) {
    // Taken before the loop so that writing the files is not timed.
    const Feed& f = feed();
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path socket = benchFolder() / "quillo.sock";
        // A socket file left by the previous iteration would end the wait for the new server at
        // once, before it listens.
        fs::remove(socket);
        std::vector<std::string> words{FAKE_QUILLO, socket.string(), f.script.string()};
        std::vector<char*> argv;
        // The pointers lead into `words`, which must stay alive and unchanged until the exec. All
        // of this is built before the fork, so the child has nothing to allocate.
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        const pid_t server = ::fork();
        if (server == 0) {
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        while (!fs::exists(socket)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // The callback holds these by reference. They are declared before `source` and therefore
        // destroyed after it.
        std::mutex lock;
        std::condition_variable done;
        bool ended = false;
        std::size_t changes = 0;
        QuilloSource source(socket);
        source.onChange = [&](const std::vector<QuilloTerminal>& list) {
            ++changes;
            // This scan of the whole list runs on every change, so its cost is part of the
            // measured processor time.
            if (std::any_of(list.begin(), list.end(), [](const QuilloTerminal& t) { return t.address == "END"; })) {
                // Setting the flag under the lock keeps the notification from falling between the
                // waiter's check of `ended` and its going to sleep.
                const std::lock_guard<std::mutex> hold(lock);
                ended = true;
                done.notify_all();
            }
        };
        state.ResumeTiming();
        // Taken before start(), so connecting and the first list count. The server's own work does
        // not, being in another process.
        const double before = cpuSeconds(RUSAGE_SELF);
        source.start();
        {
            std::unique_lock<std::mutex> hold(lock);
            // The predicate covers an end that came before the wait began, as well as spurious
            // wakeups.
            done.wait(hold, [&] { return ended; });
        }
        // Read before stop(), so shutting the source down is left out.
        cpu += cpuSeconds(RUSAGE_SELF) - before;
        state.PauseTiming();
        source.stop();
        ::kill(server, SIGKILL);
        ::waitpid(server, nullptr, 0);
        state.counters["changes"] = static_cast<double>(changes);
        // The timer has to be running again when the iteration ends, since the loop's end and the
        // next PauseTiming() both stop it.
        state.ResumeTiming();
    }
    // `cpu` is the sum over all iterations and kAvgIterations divides it: 1.5 s over 3 iterations
    // shows as 500.
    state.counters["source_cpu_ms"] = benchmark::Counter(cpu * 1000, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_QuilloSourceHundredThousandEvents)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_JqCompactSameEvents(benchmark::State& state) {
    const std::string file = feed().lines.string();
    const double before = cpuSeconds(RUSAGE_CHILDREN);
    for (auto _ : state) benchtools::runProgram({"/usr/bin/jq", "-c", ".", file});
    state.counters["jq_cpu_ms"] = benchmark::Counter((cpuSeconds(RUSAGE_CHILDREN) - before) * 1000, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_JqCompactSameEvents)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// ~/.claude/projects of a busy machine: 300 projects, 3,000 transcripts last written hours
// ago, and 6 live ones of 30 MB each.
std::string line(int n, int session) {
    if (n % 400 == 0)
        return R"({"parentUuid":"p","isSidechain":false,"type":"assistant","message":{"model":"claude-sonnet-4-5","content":[{"type":"tool_use","id":"t)" +
               std::to_string(n) + R"(","name":"TodoWrite","input":{"todos":[{"content":"Step )" + std::to_string(n) +
               R"(","status":"in_progress","activeForm":"Doing step"}]}}],"stop_reason":"tool_use","usage":{"input_tokens":4,"output_tokens":90}},"uuid":"u","timestamp":"2026-12-18T10:00:00.000Z"})";
    // 900 copies of one letter, which moves on with n and session: n = 27 in session 0 gives 'b'.
    const std::string body(900, static_cast<char>('a' + (n + session) % 26));
    if (n % 2)
        return R"({"parentUuid":"p","isSidechain":false,"userType":"external","cwd":"/home/me/app","sessionId":"s","type":"user","message":{"role":"user","content":[{"tool_use_id":"t","type":"tool_result","content":")" +
               body + R"("}]},"uuid":"u","timestamp":"2026-12-18T10:00:00.000Z"})";
    return R"({"parentUuid":"p","isSidechain":false,"userType":"external","cwd":"/home/me/app","sessionId":"s","type":"assistant","message":{"model":"claude-sonnet-4-5","content":[{"type":"text","text":")" +
           body + R"("}],"stop_reason":"tool_use","usage":{"input_tokens":4,"output_tokens":90}},"uuid":"u","timestamp":"2026-12-18T10:00:00.000Z"})";
}

const fs::path& home() {
    static const fs::path made = [] {
        const fs::path h = benchFolder() / "home";
        const fs::path root = h / ".claude/projects";
        // Access and modification time, both two hours back, which puts these files outside the 30
        // minutes that find is given below.
        const timespec old[2] = {{::time(nullptr) - 7200, 0}, {::time(nullptr) - 7200, 0}};
        for (int p = 0; p < 300; ++p) {
            const fs::path project = root / ("-home-me-project-" + std::to_string(p));
            fs::create_directories(project);
            for (int t = 0; t < 10; ++t) {
                const fs::path file = project / ("old-" + std::to_string(t) + ".jsonl");
                std::ofstream(file) << line(1, t) << "\n" << line(2, t) << "\n";
                ::utimensat(AT_FDCWD, file.c_str(), old, 0);
            }
        }
        for (int s = 0; s < 6; ++s) {
            // Projects 0, 50, 100, 150, 200 and 250. Their folders must exist already, as opening
            // a stream creates none.
            std::ofstream out(root / ("-home-me-project-" + std::to_string(s * 50)) / ("live-" + std::to_string(s) + ".jsonl"));
            std::size_t written = 0;
            // Stops after the first line that reaches 30,000,000 bytes, so each file ends on a
            // whole line.
            for (int n = 0; written < 30'000'000; ++n) {
                const std::string text = line(n, s) + "\n";
                out << text;
                written += text.size();
            }
        }
        return h;
    }();
    return made;
}

// Repeats the paths that home() writes and must change with them: the append in the warm rescan
// would otherwise create new files or fail.
std::vector<fs::path> liveFiles() {
    std::vector<fs::path> files;
    for (int s = 0; s < 6; ++s)
        files.push_back(home() / ".claude/projects" / ("-home-me-project-" + std::to_string(s * 50)) / ("live-" + std::to_string(s) + ".jsonl"));
    return files;
}

void BM_TavvanLiveCold(benchmark::State& state) {
    // Builds the tree before the first CPU reading. Each iteration is a new process, but the
    // system's file cache is not dropped between them.
    const std::string h = home().string();
    const double before = cpuSeconds(RUSAGE_CHILDREN);
    for (auto _ : state) benchtools::runProgram({"/usr/bin/env", "HOME=" + h, TAVVAN_BINARY, "live"});
    state.counters["cpu_ms"] = benchmark::Counter((cpuSeconds(RUSAGE_CHILDREN) - before) * 1000, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TavvanLiveCold)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_FindGrepSixMarkers(benchmark::State& state) {
    const std::string root = (home() / ".claude/projects").string();
    const double before = cpuSeconds(RUSAGE_CHILDREN);
    // Depth 2 is project/file, and -mmin -30 leaves the live transcripts, provided they were
    // written within the last half hour.
    for (auto _ : state)
        benchtools::runProgram({"/bin/sh", "-c",
                                "find '" + root + "' -maxdepth 2 -name '*.jsonl' -mmin -30 -print0 | xargs -0 grep -F -c "
                                "-e custom-title -e last-prompt -e update_plan -e TodoWrite -e TaskCreate -e TaskUpdate"});
    state.counters["cpu_ms"] = benchmark::Counter((cpuSeconds(RUSAGE_CHILDREN) - before) * 1000, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FindGrepSixMarkers)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_LiveWarmRescanAfterOneLineEach(benchmark::State& state) {
    LiveSessions sessions(home() / ".claude/projects");
    // The first full read happens here, untimed, so the loop measures what a rescan costs after
    // it.
    sessions.items();
    int n = 1;
    for (auto _ : state) {
        state.PauseTiming();
        // Each stream closes within its own statement, so the line is in the file before timing
        // resumes.
        for (const fs::path& file : liveFiles()) std::ofstream(file, std::ios::app) << line(n, 0) << "\n";
        ++n;
        state.ResumeTiming();
        benchmark::DoNotOptimize(sessions.items());
    }
}
BENCHMARK(BM_LiveWarmRescanAfterOneLineEach)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

void BM_TailGrepLoopSixTranscripts(benchmark::State& state) {
    // The command is put together once, outside the timing. At 256 KiB a file it reads 1.5 MiB
    // over the six transcripts, however long they are.
    std::string loop = "for f in";
    for (const fs::path& file : liveFiles()) loop += " '" + file.string() + "'";
    loop += "; do tail -c 262144 \"$f\" | grep -c '\"type\":\"assistant\"'; done";
    for (auto _ : state) benchtools::runProgram({"/bin/sh", "-c", loop});
}
BENCHMARK(BM_TailGrepLoopSixTranscripts)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);


}  // namespace

// Written out so that the folder can go once all benchmarks are done, as they share its files.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    // The error_code form does not throw when something cannot be removed, so cleaning up leaves
    // the exit status alone.
    fs::remove_all(benchFolder(), ignored);
    return 0;
}
