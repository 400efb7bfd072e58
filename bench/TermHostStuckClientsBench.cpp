// The session host's memory while clients that attached to a session stop reading and the
// session prints 50 MB (one round, or three one after the other), and after they have gone: the host process's resident memory at
// its start ("start_mib"), at its highest while the output runs ("peak_mib") and a second
// after the stuck clients closed their ends ("after_mib", "kept_mib" = after - start),
// beside how many of them the host closed by itself ("closed_by_host"). One client reads
// the whole output meanwhile, as a terminal window does.

#include "TermBenchCorpus.hpp"

#include "RemoteCore/HostProtocol/TermFrame.hpp"

#include <benchmark/benchmark.h>

#include <atomic>
#include <csignal>
#include <fstream>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>

namespace {

using namespace termbench;
using Term::TermFrame;
using Term::TermMessage;

// 50 MiB, that is 52,428,800 bytes: both the size below which an existing file is rewritten and
// the point at which writing stops.
constexpr std::size_t outputBytes = 50u << 20;

// 50 MB of full 80-column lines, made once.
fs::path fiftyMegabytes() {
    // A file that is too short, such as one left by an interrupted run, fails the size check and
    // is rewritten from the start. Each line is 82 bytes with its CR LF, so writing stops after
    // 639,376 lines at 52,428,832 bytes, the first total that reaches the limit.
    fs::path file = benchFolder() / "stuck-clients-50mb.txt";
    if (fs::exists(file) && fs::file_size(file) >= outputBytes) return file;
    fs::create_directories(benchFolder());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    std::size_t written = 0;
    for (unsigned n = 0; written < outputBytes; ++n) {
        const std::string line = asciiLine(n);
        out << line;
        written += line.size();
    }
    return file;
}

// `tavvan term-host` in a folder of its own, ended and its folder removed on every way out.
class HostProcess {
public:
    // Returns right after the fork, when the child may not be listening yet, so the first
    // connection has to be retried. The child's data and home folders both point into this folder,
    // where socket() expects the host's socket.
    HostProcess() : folder_(benchFolder() / ("host-stuck-" + std::to_string(::getpid()))) {
        fs::create_directories(folder_);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // not left behind should this program be stopped
            ::setenv("XDG_DATA_HOME", folder_.c_str(), 1);
            ::setenv("HOME", folder_.c_str(), 1);
            ::execl(TAVVAN_BINARY, TAVVAN_BINARY, "term-host", static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    ~HostProcess() {
        // After a failed fork pid_ is -1, and kill(-1, SIGKILL) would hit every process this user
        // may signal. The host is reaped before its folder goes, so it can no longer write there;
        // the error_code overload keeps the removal from throwing out of a destructor.
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    // A copy would kill the same process and remove the same folder a second time.
    HostProcess(const HostProcess&) = delete;
    HostProcess& operator=(const HostProcess&) = delete;
    pid_t pid() const { return pid_; }
    std::string socket() const { return (folder_ / "TavrinVantor/term.sock").string(); }

private:
    fs::path folder_;
    pid_t pid_ = -1;
};

// Descriptors closed on every way out.
struct Descriptors {
    std::vector<int> fds;
    ~Descriptors() { closeAll(); }
    // Clearing the list makes a second call harmless: the destructor runs after an explicit
    // closeAll(), and by then the same numbers could belong to other open files.
    void closeAll() {
        for (int fd : fds) ::close(fd);
        fds.clear();
    }
};

// Tries with a new socket each time, pausing 10 ms after a failure: 500 attempts give a starting
// host about five seconds. Returns -1 when all fail; otherwise the caller owns the descriptor.
int connectTo(const std::string& path, int attempts) {
    for (int attempt = 0; attempt < attempts; ++attempt) {
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
        ::close(fd);
        ::usleep(10'000);
    }
    return -1;
}

// Goes on after partial sends and interrupted calls. MSG_NOSIGNAL turns a connection closed by the
// host into a false result, where SIGPIPE would end the whole benchmark.
bool sendAll(int fd, const std::string& bytes) {
    std::string_view rest(bytes);
    while (!rest.empty()) {
        ssize_t n = ::send(fd, rest.data(), rest.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

TermMessage request(std::string op, std::optional<std::string> session = std::nullopt) {
    TermMessage m;
    m.op = std::move(op);
    m.session = std::move(session);
    return m;
}

// The reading client: reads frames until `done` says so for one of them; false when the
// host closed the connection first.
class Reader {
public:
    explicit Reader(int fd) : fd_(fd) {}
    template <typename Done>
    bool until(Done done) {
        // Returns at the first frame `done` accepts; frames decoded from the same read after it
        // are not passed to a later call. A condition that needs several frames therefore belongs
        // in one predicate, as with "created" and the first output below.
        for (;;) {
            ssize_t n = ::read(fd_, buffer_.data(), buffer_.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            for (auto& frame : reader_.feed(std::string_view(buffer_.data(), static_cast<std::size_t>(n))))
                if (done(frame)) return true;
        }
    }

private:
    int fd_;
    Term::TermFrameReader reader_;
    std::vector<char> buffer_ = std::vector<char>(1 << 20);
};

// The session's count of attached clients, asked of the host.
std::int64_t attachedClients(int fd, Reader& reader) {
    // Uses the reading client's own connection, so output frames that arrive before the answer are
    // dropped. Gives -1 when the connection is lost and 0 when there is no session; looking at the
    // first session is enough because the benchmark creates just one.
    if (!sendAll(fd, TermFrame::control(request("list")).encoded())) return -1;
    std::int64_t clients = -1;
    if (!reader.until([&](const TermFrame& f) {
            if (f.kind != TermFrame::Kind::control || f.message.op != "sessions") return false;
            clients = f.message.sessions && !f.message.sessions->empty() ? f.message.sessions->front().clients : 0;
            return true;
        }))
        return -1;
    return clients;
}

double mib(long kib) { return static_cast<double>(kib) / 1024.0; }

void BM_HostStuckClientsMemory(benchmark::State& state) {
    const fs::path file = fiftyMegabytes();
    const int count = static_cast<int>(state.range(0));
    const int rounds = static_cast<int>(state.range(1));
    for (auto _ : state) {
        HostProcess host;
        Descriptors owned;
        const int window = connectTo(host.socket(), 500);
        if (window < 0) {
            state.SkipWithError("no host");
            return;
        }
        owned.fds.push_back(window);
        Reader reader(window);
        TermMessage create = request("create");
        create.cols = 80;
        create.rows = 24;
        // The loop blocks in `read` until a line is typed, so the stuck clients can attach before
        // any of the file is printed, and one session serves every round.
        create.command = "while read go; do cat " + file.string() + "; printf 'filled\\n'; done";
        std::string id;
        if (!sendAll(window, TermFrame::control(create).encoded()) || !reader.until([&](const TermFrame& f) {
                if (f.kind == TermFrame::Kind::control && f.message.op == "created") id = f.message.session.value_or("");
                return f.kind == TermFrame::Kind::output;
            })) {
            state.SkipWithError("no session");
            return;
        }
        // Taken with the session and its reading client in place, so their cost is in the baseline
        // and not in "kept_mib".
        const long startKib = residentKib(host.pid());
        std::atomic<bool> sampling = true;
        std::atomic<long> peakKib = startKib;
        std::thread sampler([&] {
            while (sampling) {
                // Only this thread writes the peak, so a separate load and store lose nothing. A
                // failed reading of -1 never wins the max, and a spike shorter than the 10 ms
                // pause can go unseen.
                peakKib = std::max(peakKib.load(), residentKib(host.pid()));
                ::usleep(10'000);
            }
        });
        // Declared after the thread, so it is destroyed first and joins it on early returns too;
        // destroying a joinable std::thread would terminate the program. The sampler also stops
        // before `host` is gone.
        struct EndSampling {
            std::atomic<bool>& sampling;
            std::thread& sampler;
            ~EndSampling() {
                sampling = false;
                if (sampler.joinable()) sampler.join();
            }
        } endSampling{sampling, sampler};

        bool filled = true;
        int closedByHost = 0;
        const std::string attach = TermFrame::control(request("attach", id)).encoded();
        for (int round = 0; round < rounds && filled; ++round) {
            Descriptors stuck;
            for (int i = 0; i < count; ++i) {
                // One attempt is enough here, as the host already accepts connections. These
                // clients send their attach request and never read.
                const int fd = connectTo(host.socket(), 1);
                if (fd < 0 || !sendAll(fd, attach)) break;
                stuck.fds.push_back(fd);
            }
            // Output must not start before the host counts every stuck client plus the reading
            // one: 21 for 20 stuck. A lost connection gives -1, which is also below the target and
            // so is handled inside the loop.
            for (std::int64_t attached; (attached = attachedClients(window, reader)) < count + 1;) {
                if (attached < 0) {
                    state.SkipWithError("the host closed the reading client");
                    return;
                }
                ::usleep(10'000);
            }
            // The newline completes the shell's `read go` and starts one cat.
            filled = sendAll(window, TermFrame::input(id, "\n").encoded());
            std::string tail;
            filled = filled && reader.until([&](const TermFrame& f) {
                if (f.kind != TermFrame::Kind::output) return false;
                tail += f.bytes;
                if (tail.find("filled\r\n") != std::string::npos) return true;
                // The marker can be split between frames, for example "fil" and then "led\r\n".
                // Keeping 16 bytes covers its 8, while the tail stays small over 50 MB. The
                // terminal turns the printed newline into CR LF, hence the "\r\n" searched for.
                if (tail.size() > 16) tail.erase(0, tail.size() - 16);
                return false;
            });
            for (int fd : stuck.fds) {
                // Must come before closeAll(), while a hang-up can only be the host's doing. The
                // zero timeout just samples the state, and POLLRDHUP shows a closed peer even with
                // unread output still buffered. The count adds up over the rounds, so 20 clients
                // in 3 rounds can give 60.
                pollfd p{fd, POLLRDHUP, 0};
                if (::poll(&p, 1, 0) == 1 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0) ++closedByHost;
            }
            // The next round, or the final measurement, waits until the host counts only the
            // reading client again; a lost connection (-1) ends the wait as well.
            stuck.closeAll();
            while (attachedClients(window, reader) > 1) ::usleep(10'000);
        }
        ::sleep(1);
        const long afterKib = residentKib(host.pid());
        if (!filled) state.SkipWithError("the output did not come whole");
        state.counters["start_mib"] = mib(startKib);
        state.counters["peak_mib"] = mib(peakKib);
        state.counters["after_mib"] = mib(afterKib);
        state.counters["kept_mib"] = mib(afterKib - startKib);
        state.counters["closed_by_host"] = closedByHost;
    }
}
// The 20-client case runs with one round and with three, so comparing their "kept_mib" shows
// whether memory grows with each round.
BENCHMARK(BM_HostStuckClientsMemory)
    ->ArgNames({"stuck", "rounds"})
    ->Args({20, 1})
    ->Args({100, 1})
    ->Args({300, 1})
    ->Args({20, 3})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
