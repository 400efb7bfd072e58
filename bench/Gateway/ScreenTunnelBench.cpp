// A screen stream's throughput through the remote gateway, beside socat in the same run:
// 1 GiB from a paired viewer, over its secure link, through the gateway's tunnel to a
// loopback echo server and back; and the same bytes through `socat` proxying to the same
// echo server. Counters: MiB/s of each and the gateway's share of socat's figure.
//
// And the gateway's memory when a viewer stops reading: the gateway runs on its own in the
// gateway driver; the viewer streams through it to the echo server, then stops reading its
// link and sends on. Counter: the growth of the driver's resident memory past what it held
// while the stream flowed (its peak, from the kernel), which should stay within 64 MB.

#include "LinkCore/RemoteIdentity.hpp"
#include "Platform/UnixSocket.hpp"
#include "RemoteCore/LinkFlavor.hpp"
#include "RemoteCore/LinkQueue.hpp"
#include "RemoteCore/RemoteHello.hpp"
#include "RemoteCore/SecureChannel.hpp"
#include "RemoteCore/TCPPipe.hpp"
#include "RemoteCore/UrlText.hpp"
#include "TermCore/Gateway/RemoteGateway.hpp"

#include "Gateway/ProcessStatus.hpp"
#include "ProgramLines.hpp"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using namespace Remote;

constexpr std::size_t totalBytes = 1ull << 30;
constexpr std::size_t chunk = 128 * 1024;
constexpr std::size_t window = 8 << 20;  // bytes sent and not yet back

int listenLoopback(std::uint16_t& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(fd, 16);
    socklen_t size = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    port = ntohs(address.sin_port);
    return fd;
}

// A connection to 127.0.0.1:`port`, or -1.
int connectLoopback(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) return fd;
    ::close(fd);
    return -1;
}

// An echo server on 127.0.0.1: one thread per connection.
struct EchoServer {
    int fd = -1;
    std::uint16_t port = 0;
    std::thread acceptor;
    EchoServer() {
        fd = listenLoopback(port);
        acceptor = std::thread([this] {
            for (;;) {
                const int c = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
                if (c < 0) return;
                std::thread([c] {
                    std::string buffer(1 << 16, '\0');
                    for (ssize_t n; (n = ::read(c, buffer.data(), buffer.size())) > 0;)
                        for (ssize_t done = 0; done < n;) {
                            const ssize_t w = ::write(c, buffer.data() + done, static_cast<std::size_t>(n - done));
                            if (w <= 0) return;
                            done += w;
                        }
                    ::close(c);
                }).detach();
            }
        });
    }
    ~EchoServer() {
        ::shutdown(fd, SHUT_RDWR);
        acceptor.join();
        ::close(fd);
    }
};

// A remote folder of its own where `viewer` is paired and may see the screen, and a session
// host on a socket there that takes connections and says nothing.
struct PairedViewer {
    std::filesystem::path folder;
    Crypto::X25519Key viewer = Crypto::X25519Key::generate();
    std::string socket;
    int host = -1;
    std::thread hostThread;

    explicit PairedViewer(const std::string& name)
        : folder(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()))),
          socket((folder / "term.sock").string()) {
        std::filesystem::create_directories(folder / "remote");
        std::filesystem::permissions(folder / "remote", std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
        RemoteIdentity::setFolderOverride(folder / "remote");
        RemoteIdentity::setEnabled(true);
        RemoteIdentity::saveDevices({{"viewer", {viewer.publicKey()}, RemoteIdentity::now(), std::nullopt}});
        RemoteIdentity::setScreen(base64URLEncoded(viewer.publicKey()), true);
        host = UnixSocket::listenAt(socket);
        hostThread = std::thread([this] {
            std::vector<int> held;
            for (int c; (c = ::accept4(host, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) held.push_back(c);
            for (int c : held) ::close(c);
        });
    }
    ~PairedViewer() {
        ::shutdown(host, SHUT_RDWR);
        hostThread.join();
        ::close(host);
        RemoteIdentity::setFolderOverride(std::nullopt);
        std::filesystem::remove_all(folder);
    }
};

// MiB/s through the gateway; none when the link was not made, the stream did not open or
// its bytes stopped coming back for a minute.
std::optional<double> throughGateway(std::uint16_t echoPort) {
    PairedViewer paired("tunnel-bench");
    const Crypto::X25519Key& viewer = paired.viewer;

    Term::RemoteGateway::Options options;
    options.discovery = Discovery::inMemory();
    options.listenHost = "127.0.0.1";
    options.screenPort = echoPort;
    auto gateway = Term::RemoteGateway::make(paired.socket, options);
    gateway->useRelay = false;
    gateway->start();
    for (int i = 0; i < 3000 && !gateway->state().port; ++i) std::this_thread::sleep_for(10ms);
    if (!gateway->state().port) {
        gateway->stop();
        return std::nullopt;
    }

    std::mutex m;
    std::condition_variable changed;
    bool ready = false, opened = false, closed = false;
    std::size_t back = 0;
    auto queue = LinkQueue::make("bench-viewer");
    auto channel = SecureChannel::make(std::make_unique<TCPPipe>(TcpConnection::to("127.0.0.1", *gateway->state().port)),
                                       NoiseIK::Role::initiator, viewer, RemoteIdentity::identityKey().publicKey(), queue,
                                       LinkFlavor::main);
    channel->onEvent = [&](SecureChannel::Event e) {
        std::lock_guard lock(m);
        if (e.kind == SecureChannel::Event::Kind::ready) ready = true;
        if (e.kind == SecureChannel::Event::Kind::closed) closed = true;
        if (e.kind == SecureChannel::Event::Kind::frame) {
            if (e.frame.kind == Term::TermFrame::Kind::control && e.frame.message.op == "screen.opened") opened = true;
            if (e.frame.kind == Term::TermFrame::Kind::output) back += e.frame.bytes.size();
        }
        changed.notify_all();
    };
    // False when the link closed first or nothing changed for a minute.
    auto waitUntil = [&](const std::function<bool()>& done) {
        std::unique_lock lock(m);
        std::size_t seen = back;
        while (!done() && !closed) {
            if (!changed.wait_for(lock, 60s, [&] { return done() || closed || back != seen; })) return false;
            seen = back;
        }
        return done();
    };
    auto end = [&] {
        channel->close();
        gateway->stop();
        gateway.reset();
    };
    channel->start(RemoteHello::make("viewer").encoded().value_or("{}"));
    if (!waitUntil([&] { return ready; })) {
        end();
        return std::nullopt;
    }
    channel->send(Term::TermFrame::control(Term::controlMessage("screen.open", "screen:benchbnc")));
    if (!waitUntil([&] { return opened; })) {
        end();
        return std::nullopt;
    }
    const std::string bytes(chunk, 'v');
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t sent = 0; sent < totalBytes; sent += chunk) {
        if (!waitUntil([&] { return sent - back <= window; })) {
            end();
            return std::nullopt;
        }
        channel->send(Term::TermFrame::input("screen:benchbnc", bytes));
    }
    if (!waitUntil([&] { return back >= totalBytes; })) {
        end();
        return std::nullopt;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    end();
    return static_cast<double>(totalBytes) / seconds / (1 << 20);
}

double throughSocat(std::uint16_t echoPort) {
    std::uint16_t port = 0;
    ::close(listenLoopback(port));  // a free port for socat
    const pid_t socat = ::fork();
    if (socat == 0) {
        const std::string listen = "TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr";
        const std::string to = "TCP:127.0.0.1:" + std::to_string(echoPort);
        ::execlp("socat", "socat", "-b", "131072", listen.c_str(), to.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    auto endSocat = [socat] {
        ::kill(socat, SIGTERM);
        ::waitpid(socat, nullptr, 0);
    };
    int fd = -1;
    for (int i = 0; i < 500 && (fd = connectLoopback(port)) < 0; ++i) std::this_thread::sleep_for(10ms);
    if (fd < 0) {
        endSocat();
        return 0;
    }
    std::atomic<std::size_t> back{0};
    std::thread reader([&] {
        std::string buffer(1 << 16, '\0');
        for (ssize_t n; back < totalBytes && (n = ::read(fd, buffer.data(), buffer.size())) > 0;) back += static_cast<std::size_t>(n);
    });
    const std::string bytes(chunk, 'v');
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t sent = 0; sent < totalBytes; sent += chunk)
        for (std::size_t done = 0; done < chunk;) {
            const ssize_t w = ::write(fd, bytes.data() + done, chunk - done);
            if (w <= 0) break;
            done += static_cast<std::size_t>(w);
        }
    reader.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ::close(fd);
    endSocat();
    return static_cast<double>(totalBytes) / seconds / (1 << 20);
}

void BM_ScreenTunnelBesideSocat(benchmark::State& state) {
    EchoServer echo;
    double gatewayRate = 0, socatRate = 0;
    for (auto _ : state) {
        std::optional<double> rate = throughGateway(echo.port);
        if (!rate) {
            state.SkipWithError("the stream through the gateway did not flow");
            break;
        }
        gatewayRate = *rate;
        socatRate = throughSocat(echo.port);
    }
    state.counters["gateway_MiB_per_s"] = gatewayRate;
    state.counters["socat_MiB_per_s"] = socatRate;
    state.counters["share_of_socat"] = socatRate > 0 ? gatewayRate / socatRate : 0;
}
BENCHMARK(BM_ScreenTunnelBesideSocat)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();


// A message pipe over a connected TCP socket (the length-prefixed framing of TCPPipe) whose
// reading can be stopped for good: then nothing more is taken from the socket, and the
// peer's bytes pile up in the kernel's buffers and then at the peer. Sends are written at
// once, each at most 5 s; one that cannot be written ends the pipe.
class StoppablePipe : public MessagePipe {
public:
    explicit StoppablePipe(int fd) : state_(std::make_shared<State>()) {
        state_->fd = fd;
        const timeval limit{5, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    }
    ~StoppablePipe() override {
        {
            std::lock_guard lock(state_->mutex);
            state_->silenced = true;
        }
        ::shutdown(state_->fd, SHUT_RDWR);
        state_->changed.notify_all();
        if (reader_.joinable()) reader_.join();
        ::close(state_->fd);
    }
    void start(std::shared_ptr<LinkQueue> queue, Ready onReady, Message onMessage, Closed onClose) override {
        state_->queue = std::move(queue);
        state_->onMessage = std::move(onMessage);
        state_->onClose = std::move(onClose);
        state_->queue->post([state = state_, onReady = std::move(onReady)] {
            if (!state->isSilenced()) onReady();
        });
        reader_ = std::thread([state = state_] { state->read(); });
    }
    void send(std::string message, std::function<void()> completion) override {
        if (!state_->broken) {
            std::string framed(4, '\0');
            const auto length = static_cast<std::uint32_t>(message.size());
            for (int i = 0; i < 4; ++i) framed[i] = static_cast<char>((length >> (24 - 8 * i)) & 0xff);
            framed += message;
            for (std::size_t done = 0; done < framed.size();) {
                const ssize_t n = ::send(state_->fd, framed.data() + done, framed.size() - done, MSG_NOSIGNAL);
                if (n <= 0) {
                    state_->end("send failed");
                    break;
                }
                done += static_cast<std::size_t>(n);
            }
        }
        if (completion) completion();
    }
    void close() override { ::shutdown(state_->fd, SHUT_RDWR); }
    void limitMessages(std::size_t) override {}
    void stopReading() {
        std::lock_guard lock(state_->mutex);
        state_->reading = false;
    }
    bool broken() const { return state_->broken; }

private:
    struct State : std::enable_shared_from_this<State> {
        int fd = -1;
        std::shared_ptr<LinkQueue> queue;
        Message onMessage;
        Closed onClose;
        std::mutex mutex;
        std::condition_variable changed;
        bool reading = true, silenced = false;
        std::atomic<bool> broken{false};

        bool isSilenced() {
            std::lock_guard lock(mutex);
            return silenced;
        }
        bool readAll(char* into, std::size_t size) {
            for (std::size_t done = 0; done < size;) {
                const ssize_t n = ::recv(fd, into + done, size - done, 0);
                if (n <= 0) return false;
                done += static_cast<std::size_t>(n);
            }
            return true;
        }
        void read() {
            for (;;) {
                {
                    std::unique_lock lock(mutex);
                    if (!reading) {
                        changed.wait(lock, [&] { return silenced; });
                        return;
                    }
                    if (silenced) return;
                }
                unsigned char header[4];
                if (!readAll(reinterpret_cast<char*>(header), 4)) return end("connection ended");
                const std::uint32_t length = (std::uint32_t(header[0]) << 24) | (std::uint32_t(header[1]) << 16) |
                                             (std::uint32_t(header[2]) << 8) | std::uint32_t(header[3]);
                std::string body(length, '\0');
                if (length > MessagePipe::largestMessage || !readAll(body.data(), length)) return end("connection ended");
                queue->post([self = shared_from_this(), body = std::move(body)]() mutable {
                    if (!self->isSilenced()) self->onMessage(std::move(body));
                });
            }
        }
        void end(const std::string& reason) {
            if (broken.exchange(true)) return;
            queue->post([self = shared_from_this(), reason] {
                if (!self->isSilenced()) self->onClose(reason);
            });
        }
    };
    std::shared_ptr<State> state_;
    std::thread reader_;
};

void BM_GatewayMemoryWithAViewerThatStopsReading(benchmark::State& state) {
    constexpr std::size_t flowing = 64ull << 20, flood = 512ull << 20;
    EchoServer echo;
    PairedViewer paired("tunnel-memory-bench");
    const Crypto::X25519Key& viewer = paired.viewer;
    std::filesystem::create_directories(paired.folder / "registry");
    const std::string gatewayKey = RemoteIdentity::identityKey().publicKey();
    double baseline = 0, peak = 0, sentAfterStop = 0;
    for (auto _ : state) {
        ProgramLines driver({GATEWAY_DRIVER, paired.socket, "--listen", "127.0.0.1", "--screen-port",
                             std::to_string(echo.port), "--registry", (paired.folder / "registry").string(), "--folder",
                             (paired.folder / "remote").string()});
        std::optional<std::string> listening = driver.lineWith("\"listening\"", std::chrono::seconds(30));
        if (!listening) {
            state.SkipWithError("the gateway driver did not listen");
            break;
        }
        const auto port = nlohmann::json::parse(*listening).at("port").get<std::uint16_t>();
        const int fd = connectLoopback(port);
        if (fd < 0) {
            state.SkipWithError("no connection to the gateway");
            break;
        }
        auto owned = std::make_unique<StoppablePipe>(fd);
        StoppablePipe* pipe = owned.get();
        // What the link's callbacks touch, kept by them for as long as they may run.
        struct Seen {
            std::mutex m;
            std::condition_variable changed;
            bool ready = false, opened = false, closed = false;
            std::size_t back = 0, completed = 0;
        };
        auto seen = std::make_shared<Seen>();
        auto queue = LinkQueue::make("bench-stopping-viewer");
        auto channel = SecureChannel::make(std::move(owned), NoiseIK::Role::initiator, viewer, gatewayKey, queue,
                                           LinkFlavor::main);
        channel->onEvent = [seen](SecureChannel::Event e) {
            std::lock_guard lock(seen->m);
            if (e.kind == SecureChannel::Event::Kind::ready) seen->ready = true;
            if (e.kind == SecureChannel::Event::Kind::closed) seen->closed = true;
            if (e.kind == SecureChannel::Event::Kind::frame) {
                if (e.frame.kind == Term::TermFrame::Kind::control && e.frame.message.op == "screen.opened")
                    seen->opened = true;
                if (e.frame.kind == Term::TermFrame::Kind::output) seen->back += e.frame.bytes.size();
            }
            seen->changed.notify_all();
        };
        auto waitUntil = [&](const std::function<bool()>& done, std::chrono::seconds limit) {
            std::unique_lock lock(seen->m);
            return seen->changed.wait_for(lock, limit, [&] { return done() || seen->closed; }) && done();
        };
        channel->start(RemoteHello::make("viewer").encoded().value_or("{}"));
        if (!waitUntil([&] { return seen->ready; }, std::chrono::seconds(30))) {
            state.SkipWithError("the link was not made");
            break;
        }
        channel->send(Term::TermFrame::control(Term::controlMessage("screen.open", "screen:benchmem")));
        if (!waitUntil([&] { return seen->opened; }, std::chrono::seconds(30))) {
            state.SkipWithError("the stream did not open");
            break;
        }
        const std::string bytes(chunk, 'v');
        // The stream flows first, so that what it needs while working counts as the baseline.
        for (std::size_t sent = 0; sent < flowing; sent += chunk) {
            if (!waitUntil([&] { return sent - seen->back <= window; }, std::chrono::seconds(60))) break;
            channel->send(Term::TermFrame::input("screen:benchmem", bytes));
        }
        if (!waitUntil([&] { return seen->back >= flowing; }, std::chrono::seconds(60))) {
            state.SkipWithError("the stream did not flow");
            break;
        }
        {
            // The kernel's peak is set back to what the driver holds now.
            std::ofstream clear("/proc/" + std::to_string(driver.pid()) + "/clear_refs");
            clear << "5";
        }
        baseline = benchtools::statusBytes(driver.pid(), "VmRSS");
        pipe->stopReading();
        // Sent on until the flood is out, the link ends, or the gateway takes nothing for 10 s.
        std::size_t handed = 0;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        while (handed < flood && !pipe->broken() && std::chrono::steady_clock::now() < until) {
            if (!waitUntil([&] { return handed - seen->completed <= window; }, std::chrono::seconds(10))) break;
            channel->send(Term::TermFrame::input("screen:benchmem", bytes), [seen] {
                std::lock_guard lock(seen->m);
                seen->completed += chunk;
                seen->changed.notify_all();
            });
            handed += chunk;
        }
        {
            std::unique_lock lock(seen->m);
            seen->changed.wait_for(lock, std::chrono::seconds(30), [&] { return seen->completed >= handed; });
            sentAfterStop = static_cast<double>(seen->completed);
        }
        std::this_thread::sleep_for(std::chrono::seconds(1));  // what the last bytes cost, settled
        peak = benchtools::statusBytes(driver.pid(), "VmHWM");
        channel->close();
        driver.write("stop\n");
        driver.wait();
    }
    state.counters["baseline_MiB"] = baseline / (1 << 20);
    state.counters["peak_MiB"] = peak / (1 << 20);
    state.counters["growth_MB"] = std::max(0.0, peak - baseline) / 1e6;
    state.counters["sent_after_stop_MiB"] = sentAfterStop / (1 << 20);
}
BENCHMARK(BM_GatewayMemoryWithAViewerThatStopsReading)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
