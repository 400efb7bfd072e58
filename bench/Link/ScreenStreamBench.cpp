// A screen stream's throughput beside socat's, in the same run: 1 GiB written by a viewer into the
// loopback listener of a link to a paired Mac, through the secure channel to the remote driver's
// Mac (which echoes it) and back to the viewer; and the same bytes through
// `socat TCP-LISTEN:P,fork TCP:127.0.0.1:E` to a plain echo server E and back.

#include "Platform/Discovery.hpp"
#include "Platform/WorkQueue.hpp"
#include "RemoteCore/MacPeer.hpp"
#include "RemoteCore/TcpListener.hpp"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

using namespace Remote;
namespace fs = std::filesystem;
constexpr std::size_t streamBytes = 1ull << 30;

int connectTo(std::uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(port);
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A port nothing listens on a moment ago.
std::uint16_t freePort() {
    TcpListener probe("127.0.0.1", 0);
    return probe.port();
}

pid_t spawn(const std::vector<std::string>& arguments) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

void end(pid_t pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
}

// Writes `streamBytes` to the port and reads them back; false when fewer came back.
bool roundTrip(std::uint16_t port) {
    for (int attempt = 0; attempt < 200; ++attempt) {
        int fd = connectTo(port);
        if (fd < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));  // the listener is starting
            continue;
        }
        std::thread writer([fd] {
            const std::string chunk(1 << 20, 's');
            for (std::size_t sent = 0; sent < streamBytes;) {
                ssize_t put = ::send(fd, chunk.data(), std::min(chunk.size(), streamBytes - sent), MSG_NOSIGNAL);
                if (put <= 0) return;
                sent += static_cast<std::size_t>(put);
            }
        });
        std::string buffer(1 << 20, '\0');
        std::size_t back = 0;
        while (back < streamBytes) {
            ssize_t got = ::read(fd, buffer.data(), buffer.size());
            if (got <= 0) break;
            back += static_cast<std::size_t>(got);
        }
        ::shutdown(fd, SHUT_RDWR);
        writer.join();
        ::close(fd);
        return back == streamBytes;
    }
    return false;
}

// A plain echo server on 127.0.0.1, one thread per connection.
class EchoServer {
public:
    EchoServer() {
        thread_ = std::thread([this] {
            for (;;) {
                int fd = listener_.accept();
                if (fd < 0) return;
                std::thread([fd] {
                    std::string buffer(1 << 20, '\0');
                    for (;;) {
                        ssize_t got = ::read(fd, buffer.data(), buffer.size());
                        if (got <= 0) break;
                        for (ssize_t done = 0; done < got;) {
                            ssize_t put = ::send(fd, buffer.data() + done, static_cast<std::size_t>(got - done), MSG_NOSIGNAL);
                            if (put <= 0) break;
                            done += put;
                        }
                    }
                    ::close(fd);
                }).detach();
            }
        });
    }
    ~EchoServer() {
        listener_.close();
        thread_.join();
    }
    std::uint16_t port() const { return listener_.port(); }

private:
    TcpListener listener_{"127.0.0.1", 0};
    std::thread thread_;
};

// The remote driver's Mac on a port of its own, paired with a code the link presents.
struct DriverMac {
    fs::path folder = fs::temp_directory_path() / ("screen-bench-" + std::to_string(::getpid()));
    std::uint16_t port = freePort();
    std::optional<PairingInfo> pairing;
    pid_t pid = -1;

    DriverMac() {
        fs::create_directories(folder);
        ::chmod(folder.c_str(), 0700);
        std::ofstream(folder / "answers.json") << R"({"screen.open":[{"op":"screen.opened"}]})";
        std::string command = std::string(REMOTE_DRIVER) + " --folder " + (folder / "mac").string() + " pair";
        if (FILE* out = ::popen(command.c_str(), "r")) {
            char line[4096] = {};
            if (std::fgets(line, sizeof line, out)) {
                std::string text(line);
                std::size_t at = text.find("\"link\":\"");
                if (at != std::string::npos) {
                    std::string link = text.substr(at + 8, text.find('"', at + 8) - at - 8);
                    std::string unescaped;
                    for (std::size_t i = 0; i < link.size(); ++i)
                        if (!(link[i] == '\\' && i + 1 < link.size() && link[i + 1] == '/')) unescaped += link[i];
                    pairing = PairingInfo::parse(unescaped, LinkFlavor::main);
                }
            }
            ::pclose(out);
        }
        pid = spawn({REMOTE_DRIVER, "--folder", (folder / "mac").string(), "respond", std::to_string(port), "--answers",
                     (folder / "answers.json").string()});
        // A link that presents a pairing code gives up on the first failure: it may start only once
        // the Mac listens.
        for (int i = 0; i < 3000; ++i) {
            int fd = connectTo(port);
            if (fd >= 0) {
                ::close(fd);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ~DriverMac() {
        end(pid);
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

void BM_ScreenStreamThroughMacPeer(benchmark::State& state) {
    DriverMac mac;
    if (!mac.pairing || mac.pid <= 0) {
        state.SkipWithError("the remote driver's Mac did not start");
        return;
    }
    SerialQueue main("main");
    auto registry = Discovery::inMemory();
    auto announced = registry->publish("Mac", LinkFlavor::main.bonjourType, mac.port, {{"id", mac.pairing->macID}});
    MacPeer::Surroundings around;
    around.main = main.queue();
    around.discovery = registry;
    std::shared_ptr<MacPeer> peer;
    main.sync([&] {
        peer = MacPeer::make(*mac.pairing, Crypto::X25519Key::generate(), "Bench", LinkFlavor::main, around);
        peer->connect();
    });
    bool connected = false;
    for (int i = 0; i < 3000 && !connected; ++i) {
        main.sync([&] { connected = peer->state().kind == MacPeer::State::Kind::connected; });
        if (!connected) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::optional<std::uint16_t> port;
    bool answered = false;
    if (connected) {
        main.sync([&] {
            peer->openScreen([&](std::optional<std::uint16_t> p, std::optional<RemoteScreen::Refusal>) {
                port = p;
                answered = true;
            });
        });
        for (int i = 0; i < 3000; ++i) {
            bool done = false;
            main.sync([&] { done = answered; });
            if (done) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    if (!port) {
        std::string why = "no screen listener: ";
        main.sync([&] { why += peer->state().text(); });
        state.SkipWithError(why.c_str());
    } else {
        for (auto _ : state) {
            if (!roundTrip(*port)) state.SkipWithError("the stream did not come back whole");
        }
        state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * streamBytes));
    }
    main.sync([&] {
        peer->disconnect();
        peer.reset();
    });
}
BENCHMARK(BM_ScreenStreamThroughMacPeer)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_ScreenStreamThroughSocat(benchmark::State& state) {
    EchoServer echo;
    const std::uint16_t port = freePort();
    pid_t socat = spawn({"socat", "TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr,fork",
                         "TCP:127.0.0.1:" + std::to_string(echo.port())});
    if (socat <= 0) {
        state.SkipWithError("socat did not start");
        return;
    }
    for (auto _ : state) {
        if (!roundTrip(port)) state.SkipWithError("the stream did not come back whole");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * streamBytes));
    end(socat);
}
BENCHMARK(BM_ScreenStreamThroughSocat)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
