// The secure link's speed, each beside its reference measured in the same run:
// - channel throughput in one direction between two processes, output frames of 8,000,000
//   bytes, beside the same frames cut the same way over a plain TCP pipe and beside
//   `openssl speed -evp chacha20-poly1305` on 60,000-byte blocks (the channel's pieces);
// - handshake pairs (both roles, in one process) per second beside
//   `openssl speed ecdhx25519` (key agreements per second).

#include "Elapsed.hpp"

#include "RemoteCore/SecureChannel.hpp"
#include "RemoteCore/TCPPipe.hpp"
#include "RemoteCore/TcpListener.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <future>
#include <mutex>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace Remote;
using Term::TermFrame;

constexpr std::size_t frameBytes = 8'000'000;
constexpr int batch = 8;  // frames per acknowledgement
// Frames handed to the sender and not yet sent: a pipe closes past 32 MiB waiting.
constexpr int inFlight = 2;

// Counts acknowledgements the receiver sends back.
struct Acks {
    std::mutex mutex;
    std::condition_variable changed;
    int count = 0;
    void add() {
        std::lock_guard lock(mutex);
        ++count;
        changed.notify_all();
    }
    void waitFor(int n) {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return count >= n; });
    }
};

// The receiving process: one connection from `listener`, every frame counted, an
// acknowledgement after each batch; ends when the sender closes.
[[noreturn]] void receive(TcpListener& listener, bool secure, const Crypto::X25519Key& key) {
    int fd = listener.accept();
    auto queue = LinkQueue::make("bench-receive");
    std::promise<void> ended;
    int frames = 0;
    std::shared_ptr<SecureChannel> channel;
    std::unique_ptr<TCPPipe> pipe;
    Term::TermFrameReader reader;
    if (secure) {
        channel = SecureChannel::make(std::make_unique<TCPPipe>(TcpConnection::accepted(fd)), NoiseIK::Role::responder,
                                      key, std::nullopt, queue, LinkFlavor::main);
        channel->authorize = [](const std::string&, const std::string&) { return std::string("{}"); };
        channel->onEvent = [&](SecureChannel::Event e) {
            if (e.kind == SecureChannel::Event::Kind::frame && ++frames % batch == 0)
                channel->send(TermFrame::output("ack", ""));
            if (e.kind == SecureChannel::Event::Kind::closed) ended.set_value();
        };
        channel->start();
    } else {
        pipe = std::make_unique<TCPPipe>(TcpConnection::accepted(fd));
        bool once = false;
        pipe->start(
            queue, [] {},
            [&](std::string message) {
                for (const TermFrame& f : reader.feed(message)) {
                    (void)f;
                    if (++frames % batch == 0) pipe->send(TermFrame::output("ack", "").encoded());
                }
            },
            [&](std::optional<std::string>) {
                if (!once) ended.set_value();
                once = true;
            });
    }
    ended.get_future().wait();
    ::_exit(0);
}

// Waits, for 10 s at most, until this process runs no thread but this one: the link
// threads of the run before end on their own, and a receiver forked while one of them
// held a lock of OpenSSL's would wait for it for ever.
void awaitOnlyThread() {
    for (int tries = 0; tries < 1000; ++tries) {
        std::error_code ignored;
        auto threads = std::distance(std::filesystem::directory_iterator("/proc/self/task", ignored),
                                     std::filesystem::directory_iterator());
        if (threads <= 1) return;
        ::usleep(10'000);
    }
}

double channelBytesPerSecond = 0;  // the last channel run's, for the ratio beside OpenSSL

void throughput(benchmark::State& state, bool secure) {
    awaitOnlyThread();
    TcpListener listener("127.0.0.1", 0);
    Crypto::X25519Key responderKey = Crypto::X25519Key::generate();
    pid_t child = ::fork();
    if (child == 0) receive(listener, secure, responderKey);

    auto queue = LinkQueue::make("bench-send");
    Acks acks;
    std::promise<void> ready;
    std::shared_ptr<SecureChannel> channel;
    std::unique_ptr<TCPPipe> pipe;
    TcpConnection to = TcpConnection::to("127.0.0.1", listener.port());
    Term::TermFrameReader reader;
    if (secure) {
        channel = SecureChannel::tcpChannel(to, NoiseIK::Role::initiator, Crypto::X25519Key::generate(),
                                            responderKey.publicKey(), queue, LinkFlavor::main);
        channel->onEvent = [&](SecureChannel::Event e) {
            if (e.kind == SecureChannel::Event::Kind::ready) ready.set_value();
            if (e.kind == SecureChannel::Event::Kind::frame) acks.add();
        };
        channel->start("{}");
    } else {
        pipe = std::make_unique<TCPPipe>(to);
        pipe->start(
            queue, [&] { ready.set_value(); },
            [&](std::string message) {
                for (std::size_t n = reader.feed(message).size(); n > 0; --n) acks.add();
            },
            [](std::optional<std::string>) {});
    }
    ready.get_future().wait();
    const std::string bytes(frameBytes, 'o');
    int expected = 0, handed = 0;
    Acks sent;
    const auto began = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (int i = 0; i < batch; ++i) {
            sent.waitFor(handed - inFlight + 1);
            ++handed;
            TermFrame frame = TermFrame::output("bench", bytes);
            if (secure) {
                channel->send(std::move(frame), [&] { sent.add(); });
            } else {
                // The channel's pieces, unencrypted.
                std::string stream = frame.encoded();
                for (std::size_t at = 0; at < stream.size(); at += SecureChannel::pieceSize) {
                    bool last = at + SecureChannel::pieceSize >= stream.size();
                    pipe->send(stream.substr(at, SecureChannel::pieceSize), [&, last] {
                        if (last) sent.add();
                    });
                }
            }
        }
        acks.waitFor(++expected);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * batch * static_cast<int64_t>(frameBytes));
    if (secure)
        channelBytesPerSecond = static_cast<double>(state.iterations()) * batch * static_cast<double>(frameBytes) /
                                std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    if (secure) channel->close();
    else pipe->close();
    ::waitpid(child, nullptr, 0);
}

void BM_ChannelThroughput(benchmark::State& state) { throughput(state, true); }
void BM_PlainPipeThroughput(benchmark::State& state) { throughput(state, false); }
BENCHMARK(BM_ChannelThroughput)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_PlainPipeThroughput)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

void BM_HandshakePairs(benchmark::State& state) {
    Crypto::X25519Key initiatorKey = Crypto::X25519Key::generate();
    Crypto::X25519Key responderKey = Crypto::X25519Key::generate();
    const std::string hello = R"({"name":"bench","version":1})";
    for (auto _ : state) {
        NoiseIK initiator(NoiseIK::Role::initiator, initiatorKey, responderKey.publicKey(), LinkFlavor::main.prologue);
        NoiseIK responder(NoiseIK::Role::responder, responderKey, std::nullopt, LinkFlavor::main.prologue);
        responder.readMessage1(initiator.writeMessage1(hello));
        auto two = responder.writeMessage2(hello);
        benchmark::DoNotOptimize(initiator.readMessage2(two.first));
    }
    state.counters["pairs_per_second"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HandshakePairs)->Unit(benchmark::kMicrosecond)->MinTime(3);

// The last number on the first line of `command`'s output that starts with `prefix`.
double lastNumberOfLine(const std::string& command, const std::string& prefix) {
    FILE* out = ::popen(command.c_str(), "r");
    if (!out) return 0;
    char line[1024];
    double value = 0;
    while (std::fgets(line, sizeof line, out)) {
        std::string text(line);
        std::size_t start = text.find_first_not_of(' ');
        if (start == std::string::npos || text.compare(start, prefix.size(), prefix) != 0) continue;
        std::size_t end = text.find_last_of("0123456789.");
        std::size_t begin = text.find_last_not_of("0123456789.", end);
        value = std::stod(text.substr(begin + 1, end - begin));
        break;
    }
    ::pclose(out);
    return value;
}

void BM_OpenSSLChaCha20Poly1305(benchmark::State& state) {
    double kilobytes = 0;
    for (auto _ : state)
        kilobytes = lastNumberOfLine("openssl speed -seconds 3 -bytes 60000 -evp chacha20-poly1305 2>/dev/null",
                                     "ChaCha20-Poly1305");
    state.counters["bytes_per_second"] = kilobytes * 1000;
    // The channel's figure beside it, both in bytes per second, and their ratio.
    state.counters["channel_bytes_per_second"] = channelBytesPerSecond;
    if (kilobytes > 0) state.counters["channel_ratio"] = channelBytesPerSecond / (kilobytes * 1000);
}
BENCHMARK(BM_OpenSSLChaCha20Poly1305)->Iterations(1)->Unit(benchmark::kSecond);

void BM_OpenSSLX25519(benchmark::State& state) {
    double perSecond = 0;
    for (auto _ : state) perSecond = lastNumberOfLine("openssl speed -seconds 3 ecdhx25519 2>/dev/null", "253 bits ecdh");
    state.counters["agreements_per_second"] = perSecond;
    state.counters["pairs_floor"] = perSecond / 14;
}
BENCHMARK(BM_OpenSSLX25519)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
