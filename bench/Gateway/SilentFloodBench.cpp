// The gateway's memory and a paired phone's service under held silent floods: the gateway
// runs on its own in the gateway driver, with a descriptor limit of 1,024 or 20,000 (the
// second where the hard limit allows); three rounds of connections that say nothing, 2,700 a
// second for 10 s from 200 loopback addresses, each held until the gateway closes it, 10 s
// apart. After each round a phone paired with it links and asks for the session list.
// Counters: the driver's resident memory at the start, at its peak and 10 s after the last
// round (MiB); the longest a phone waited from a flood's end to its answer (s) and the rounds
// in which it was answered; the longest a flood connection was held open (s) and the most
// open at once. Goals: the peak under 1 GB, the memory back within 100 MB of the start, the
// phone answered in every round within 2 s.

#include "LinkCore/RemoteIdentity.hpp"
#include "RemoteCore/LinkFlavor.hpp"
#include "RemoteCore/LinkQueue.hpp"
#include "RemoteCore/RemoteHello.hpp"
#include "RemoteCore/SecureChannel.hpp"
#include "RemoteCore/TCPPipe.hpp"
#include "TermCore/Host/FakeHost.hpp"

#include "Gateway/ProcessStatus.hpp"
#include "ProgramLines.hpp"
#include "TermCore/Gateway/SilentFlood.hpp"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <sys/resource.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using namespace Remote;

// A remote folder of its own where `phone` is paired, and a session host that answers "list".
struct PairedPhone {
    std::filesystem::path folder;
    Crypto::X25519Key phone = Crypto::X25519Key::generate();
    std::string socket;
    std::unique_ptr<fakeHost::FakeHost> host;

    PairedPhone()
        : folder(std::filesystem::temp_directory_path() / ("silent-flood-bench-" + std::to_string(::getpid()))),
          socket((folder / "term.sock").string()) {
        std::filesystem::create_directories(folder / "remote");
        std::filesystem::create_directories(folder / "registry");
        std::filesystem::permissions(folder / "remote", std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
        RemoteIdentity::setFolderOverride(folder / "remote");
        RemoteIdentity::setEnabled(true);
        RemoteIdentity::saveDevices({{"phone", {phone.publicKey()}, RemoteIdentity::now(), std::nullopt}});
        host = std::make_unique<fakeHost::FakeHost>(socket, [](Term::TermConnection& client, const Term::TermFrame& frame) {
            if (frame.kind != Term::TermFrame::Kind::control || frame.message.op != "list") return;
            Term::TermMessage sessions = Term::controlMessage("sessions");
            sessions.sessions = std::vector<Term::TermSessionInfo>{};
            client.send(Term::TermFrame::control(sessions));
        });
    }
    ~PairedPhone() {
        host.reset();
        RemoteIdentity::setFolderOverride(std::nullopt);
        std::filesystem::remove_all(folder);
    }

    // Seconds from now until the phone's link is made and its session list comes; none
    // when it does not within `limit`.
    std::optional<double> served(std::uint16_t port, std::chrono::seconds limit) const {
        struct Seen {
            std::mutex m;
            std::condition_variable changed;
            bool ready = false, answered = false, closed = false;
        };
        auto seen = std::make_shared<Seen>();
        const auto start = std::chrono::steady_clock::now();
        auto queue = LinkQueue::make("bench-phone");
        auto channel = SecureChannel::make(std::make_unique<TCPPipe>(TcpConnection::to("127.0.0.1", port)),
                                           NoiseIK::Role::initiator, phone, RemoteIdentity::identityKey().publicKey(),
                                           queue, LinkFlavor::main);
        channel->onEvent = [seen](SecureChannel::Event e) {
            std::lock_guard lock(seen->m);
            if (e.kind == SecureChannel::Event::Kind::ready) seen->ready = true;
            if (e.kind == SecureChannel::Event::Kind::closed) seen->closed = true;
            if (e.kind == SecureChannel::Event::Kind::frame && e.frame.kind == Term::TermFrame::Kind::control &&
                e.frame.message.op == "sessions")
                seen->answered = true;
            seen->changed.notify_all();
        };
        channel->start(RemoteHello::make("phone").encoded().value_or("{}"));
        std::unique_lock lock(seen->m);
        bool ok = seen->changed.wait_for(lock, limit, [&] { return seen->ready || seen->closed; }) && seen->ready;
        if (ok) {
            lock.unlock();
            channel->send(Term::TermFrame::control(Term::controlMessage("list")));
            lock.lock();
            ok = seen->changed.wait_for(lock, limit, [&] { return seen->answered || seen->closed; }) && seen->answered;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        lock.unlock();
        channel->close();
        return ok ? std::optional<double>(seconds) : std::nullopt;
    }
};

void BM_GatewayUnderHeldSilentFloods(benchmark::State& state) {
    const auto limit = static_cast<rlim_t>(state.range(0));
    rlimit was{};
    ::getrlimit(RLIMIT_NOFILE, &was);
    if (limit > was.rlim_max) {
        state.SkipWithError(("the hard descriptor limit is " + std::to_string(was.rlim_max)).c_str());
        return;
    }
    // The floods hold their connections here, as many as this process may open.
    rlimit raised{was.rlim_max, was.rlim_max};
    ::setrlimit(RLIMIT_NOFILE, &raised);
    PairedPhone paired;
    double start = 0, peak = 0, kept = 0, longestWait = 0, longestHeld = 0, mostOpen = 0, answered = 0;
    constexpr int rounds = 3;
    for (auto _ : state) {
        const std::string nofile = "--nofile=" + std::to_string(limit) + ":" + std::to_string(limit);
        ProgramLines driver({"prlimit", nofile, "--", GATEWAY_DRIVER, paired.socket, "--listen", "127.0.0.1",
                             "--registry", (paired.folder / "registry").string(), "--folder",
                             (paired.folder / "remote").string()});
        std::optional<std::string> listening = driver.lineWith("\"listening\"", 30s);
        if (!listening) {
            state.SkipWithError("the gateway driver did not listen");
            break;
        }
        const auto port = nlohmann::json::parse(*listening).at("port").get<std::uint16_t>();
        // Its state lines are read as they come: a full pipe would hold its queue.
        std::thread drain([&driver] {
            while (driver.line(std::chrono::hours(1))) {
            }
        });
        if (!paired.served(port, 30s)) state.SkipWithError("the phone was not answered before the floods");
        start = benchtools::statusBytes(driver.pid(), "VmRSS");
        for (int round = 0; round < rounds; ++round) {
            silentFlood::SilentFlood flood(port, 2'700, 10s);
            flood.waitEnd();
            const std::optional<double> waited = paired.served(port, 30s);
            if (waited) {
                ++answered;
                longestWait = std::max(longestWait, *waited);
            } else {
                longestWait = std::max(longestWait, 30.0);
            }
            flood.waitAllClosed(60s);
            const silentFlood::SilentFlood::Figures figures = flood.figures();
            longestHeld = std::max(longestHeld, std::chrono::duration<double>(figures.longestHeld).count());
            mostOpen = std::max(mostOpen, static_cast<double>(figures.mostOpen));
            if (round + 1 < rounds) std::this_thread::sleep_for(10s);
        }
        peak = benchtools::statusBytes(driver.pid(), "VmHWM");
        std::this_thread::sleep_for(10s);
        kept = benchtools::statusBytes(driver.pid(), "VmRSS");
        driver.closeInput();
        driver.wait();
        drain.join();
    }
    ::setrlimit(RLIMIT_NOFILE, &was);
    state.counters["start_MiB"] = start / (1 << 20);
    state.counters["peak_MiB"] = peak / (1 << 20);
    state.counters["kept_MiB"] = kept / (1 << 20);
    state.counters["phone_wait_s"] = longestWait;
    state.counters["phone_rounds"] = answered;
    state.counters["longest_held_s"] = longestHeld;
    state.counters["most_open"] = mostOpen;
}
BENCHMARK(BM_GatewayUnderHeldSilentFloods)->Arg(1'024)->Arg(20'000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
