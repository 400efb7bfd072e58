// A screen stream's throughput through the remote gateway, beside socat in the same run:
// 1 GiB from a paired viewer, over its secure link, through the gateway's tunnel to a
// loopback echo server and back; and the same bytes through `socat` proxying to the same
// echo server. Counters: MiB/s of each and the gateway's share of socat's figure.

#include "LinkCore/RemoteIdentity.hpp"
#include "Platform/UnixSocket.hpp"
#include "RemoteCore/LinkFlavor.hpp"
#include "RemoteCore/LinkQueue.hpp"
#include "RemoteCore/RemoteHello.hpp"
#include "RemoteCore/SecureChannel.hpp"
#include "RemoteCore/TCPPipe.hpp"
#include "RemoteCore/UrlText.hpp"
#include "TermCore/Gateway/RemoteGateway.hpp"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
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

double throughGateway(std::uint16_t echoPort) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("tunnel-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "remote");
    RemoteIdentity::setFolderOverride(folder / "remote");
    RemoteIdentity::setEnabled(true);
    const Crypto::X25519Key viewer = Crypto::X25519Key::generate();
    RemoteIdentity::saveDevices({{"viewer", {viewer.publicKey()}, RemoteIdentity::now(), std::nullopt}});
    RemoteIdentity::setScreen(base64URLEncoded(viewer.publicKey()), true);
    // A session host that takes connections and says nothing.
    const std::string socket = (folder / "term.sock").string();
    const int host = UnixSocket::listenAt(socket);
    std::thread hostThread([host] {
        std::vector<int> held;
        for (int c; (c = ::accept4(host, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) held.push_back(c);
        for (int c : held) ::close(c);
    });

    Term::RemoteGateway::Options options;
    options.discovery = Discovery::inMemory();
    options.listenHost = "127.0.0.1";
    options.screenPort = echoPort;
    auto gateway = Term::RemoteGateway::make(socket, options);
    gateway->useRelay = false;
    gateway->start();
    while (!gateway->state().port) std::this_thread::sleep_for(10ms);

    std::mutex m;
    std::condition_variable changed;
    bool ready = false, opened = false;
    std::size_t back = 0;
    auto queue = LinkQueue::make("bench-viewer");
    auto channel = SecureChannel::make(std::make_unique<TCPPipe>(TcpConnection::to("127.0.0.1", *gateway->state().port)),
                                       NoiseIK::Role::initiator, viewer, RemoteIdentity::identityKey().publicKey(), queue,
                                       LinkFlavor::main);
    channel->onEvent = [&](SecureChannel::Event e) {
        std::lock_guard lock(m);
        if (e.kind == SecureChannel::Event::Kind::ready) ready = true;
        if (e.kind == SecureChannel::Event::Kind::frame) {
            if (e.frame.kind == Term::TermFrame::Kind::control && e.frame.message.op == "screen.opened") opened = true;
            if (e.frame.kind == Term::TermFrame::Kind::output) back += e.frame.bytes.size();
        }
        changed.notify_all();
    };
    channel->start(RemoteHello::make("viewer").encoded().value_or("{}"));
    {
        std::unique_lock lock(m);
        changed.wait(lock, [&] { return ready; });
    }
    channel->send(Term::TermFrame::control(Term::controlMessage("screen.open", "screen:benchbnc")));
    {
        std::unique_lock lock(m);
        changed.wait(lock, [&] { return opened; });
    }
    const std::string bytes(chunk, 'v');
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t sent = 0; sent < totalBytes; sent += chunk) {
        {
            std::unique_lock lock(m);
            changed.wait(lock, [&] { return sent - back <= window; });
        }
        channel->send(Term::TermFrame::input("screen:benchbnc", bytes));
    }
    {
        std::unique_lock lock(m);
        changed.wait(lock, [&] { return back >= totalBytes; });
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    channel->close();
    gateway->stop();
    gateway.reset();
    ::shutdown(host, SHUT_RDWR);
    hostThread.join();
    ::close(host);
    RemoteIdentity::setFolderOverride(std::nullopt);
    std::filesystem::remove_all(folder);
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
    int fd = -1;
    for (int i = 0; i < 500 && fd < 0; ++i) {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
            ::close(fd);
            fd = -1;
            std::this_thread::sleep_for(10ms);
        }
    }
    if (fd < 0) return 0;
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
    ::kill(socat, SIGTERM);
    ::waitpid(socat, nullptr, 0);
    return static_cast<double>(totalBytes) / seconds / (1 << 20);
}

void BM_ScreenTunnelBesideSocat(benchmark::State& state) {
    EchoServer echo;
    double gatewayRate = 0, socatRate = 0;
    for (auto _ : state) {
        gatewayRate = throughGateway(echo.port);
        socatRate = throughSocat(echo.port);
    }
    state.counters["gateway_MiB_per_s"] = gatewayRate;
    state.counters["socat_MiB_per_s"] = socatRate;
    state.counters["share_of_socat"] = socatRate > 0 ? gatewayRate / socatRate : 0;
}
BENCHMARK(BM_ScreenTunnelBesideSocat)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
