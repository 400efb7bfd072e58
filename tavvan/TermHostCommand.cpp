// `tavvan term-host`: the terminal session host as a process of its own, with the remote
// gateway that serves paired devices beside it. It prints nothing on success; it ends by
// itself after 600 idle seconds, and on SIGTERM or SIGINT after saving its sessions and
// letting the gateway tell the relay (3 s at most). A host already running makes it exit 0
// at once. While the machine is awake it holds a sleep delay with the login manager, let go
// once the gateway is done with the sleep, and a shutdown delay, let go once its run is
// marked as ended by a shutdown.
//
// It follows the outside multiplexer for its whole life and keeps one reader of the live
// Claude Code sessions; a line typed from a paired phone into a session that shows a
// multiplexer terminal goes to the action log as the owner's input, and a multiplexer
// terminal whose agent still waits for the owner 45 s after it stopped is told to them.
//
// The notices for paired devices (load, disk space, drive health, power, ended commands, a
// screen opened) start with it; on a stopping signal they get their last 2 s beside the
// host's own stop. It stays past its idle time while the relay still holds a watch for
// devices that no longer watch, so that the disarm gets through.
//
// The runner host that takes paired machines' jobs over direct links starts after the
// gateway; on a stopping signal a running job is ended, with 2 s for its exit to go out.

#include "LinkCore/HostNotices.hpp"
#include "LinkCore/PushNotifier.hpp"
#include "LinkCore/PushRules.hpp"
#include "LinkCore/RemoteIdentity.hpp"
#include "LinkCore/RunMark.hpp"
#include "LinkCore/Watchdog.hpp"
#include "Platform/CaughtSignal.hpp"
#include "Platform/Files.hpp"
#include "Platform/WorkQueue.hpp"
#include "TermCore/Gateway/RemoteGateway.hpp"
#include "TermCore/Host/TermHost.hpp"
#include "TermCore/Runners/RunnerHost.hpp"
#include "TermCore/Runners/RunnerWatch.hpp"
#include "TermCore/Runners/RunnerWorkFolders.hpp"
#include "TermCore/Host/TermPaths.hpp"
#include "tavvan/RemoteDispatch.hpp"
#include "Platform/SystemSleep.hpp"
#include "Platform/Paths.hpp"
#include "SessionCore/Live/LiveSessions.hpp"
#include "SessionCore/Quillo/QuilloSource.hpp"
#include "VantorCore/Companion/ScreenBeacon.hpp"
#include "VantorCore/Store/ActionLog.hpp"
#include "tavvan/ClaudeRemoteServer.hpp"
#include "tavvan/Commands.hpp"
#include "tavvan/HostBlockedTerminals.hpp"
#include "tavvan/PrintLine.hpp"
#include "tavvan/RelayOverride.hpp"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <condition_variable>
#include <mutex>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>

namespace tavvan {

namespace {

int failed(const std::string& what) {
    printError("term-host: " + what);
    return 1;
}

}  // namespace

namespace {

// The stop a signal asks for: one that comes while the host is still being set up (its
// socket may be there already) is run once the setup is done.
struct StopRequest {
    std::mutex m;
    std::function<void()> stop;
    bool asked = false;

    void ask() {
        std::function<void()> run;
        {
            std::lock_guard lock(m);
            if (!stop) {
                asked = true;
                return;
            }
            run = stop;
        }
        run();
    }
    void ready(std::function<void()> then) {
        bool wasAsked = false;
        {
            std::lock_guard lock(m);
            stop = then;
            wasAsked = asked;
        }
        if (wasAsked) then();
    }
};

}  // namespace

int termHostCommand(const CommandLine&) {
    auto stopRequest = std::make_shared<StopRequest>();
    SerialQueue signals("term-signals");
    auto terminate = CaughtSignal::watch(SIGTERM, signals.queue(), [stopRequest] { stopRequest->ask(); });
    auto interrupt = CaughtSignal::watch(SIGINT, signals.queue(), [stopRequest] { stopRequest->ask(); });
    Term::TermHost host(Term::TermPaths::socketPath());
    host.idleExit = 600;
    host.store = TermSessionStore{TermSessionStore::defaultDirectory()};
    HostNotices notices;
    // Reads only the stored record and registrations, so it may answer from the host's loop.
    Watchdog disarmOwed;
    host.keepAlive = [stay = host.keepAlive, &disarmOwed] {
        return (stay && stay()) || disarmOwed.armedWithoutWatchers();
    };
    host.onCommandFinished = [&notices](const Term::TermHost::CommandFinished& f) {
        notices.commandFinished({f.session, f.title, f.command, f.exitCode, f.duration});
    };
    host.onRemoteInput = [](const std::string&, const std::optional<std::string>& startCommand, const std::string& bytes) {
        if (const auto label = QuilloSource::inputLabel(startCommand, bytes))
            VantorStore::log({Clock::now(), "owner", "terminal_input", 0, *label, "iPhone"});
    };
    // What the gateway last told of its listener (0: none), for the host's welcome.
    auto listening = std::make_shared<std::atomic<std::uint16_t>>(0);
    host.listenPort = [listening]() -> std::optional<std::uint16_t> {
        const std::uint16_t port = listening->load();
        return port ? std::optional<std::uint16_t>(port) : std::nullopt;
    };
    try {
        host.start();
    } catch (const Term::TermHostError& e) {
        if (e.kind == Term::TermHostError::Kind::alreadyRunning) return 0;
        return failed("socket(" + std::to_string(e.code) + "): " + std::strerror(e.code));
    } catch (const Files::FileError& e) {
        return failed(e.what());
    }
    // Keeps the lending machines' offers current while the host runs; cheap while none is set up.
    RunnerWatch runnerWatch;
    runnerWatch.start();
    notices.start();
    QuilloSource quillo(QuilloSource::defaultSocketPath());
    LiveSessions liveSessions(Paths::home() / ".claude/projects");
    // A multiplexer terminal still waiting for the owner after the grace delay is told to
    // the paired devices, under rules of its own.
    auto blocked = std::make_shared<HostBlockedTerminals>(quillo);
    BlockedTerminalNotice::pushBlocked(blocked, std::make_shared<PushRules>(), BlockedTerminalNotice::hostDelaySeconds);
    quillo.start();
    notices.startLive({[&] { return liveSessions.items(quillo.terminals()); }, [&] { return liveSessions.scan(); },
                       [&] { return quillo.terminals(); }});
    CaughtSignal::catchQuietly(SIGHUP);
    // A command job or a link whose reader went away answers a write with an error, not a signal.
    ::signal(SIGPIPE, SIG_IGN);
    std::shared_ptr<Term::RemoteGateway> gateway = Term::RemoteGateway::make(Term::TermPaths::socketPath());
    // The pages of paired devices see the multiplexer and the live sessions the host follows.
    RemoteServices::HostParts parts;
    parts.quilloTerminals = [&quillo] { return quillo.terminals(); };
    parts.liveItems = [&liveSessions](const std::vector<QuilloTerminal>& terminals) { return liveSessions.items(terminals); };
    parts.quota = std::make_shared<const LinkQuota>();
    gateway->servicesFrom = [parts](const Term::TermMessage& request, const Term::RemoteGateway::Asker& asker) {
        return RemoteServices::answer(request, asker, parts);
    };
    // The assistant connector's server answers the relay's calls for it.
    // Heavy commands queue through the tool beside this program.
    std::error_code noProgram;
    const std::filesystem::path tool = std::filesystem::read_symlink("/proc/self/exe", noProgram).parent_path() / "tavvan";
    auto connector = std::make_shared<ClaudeRemoteServer>(ClaudeRemoteServer::Seams{
        Term::TermPaths::socketPath(), !noProgram && std::filesystem::exists(tool) ? tool.string() : "tavvan"});
    gateway->connector = connectorHooks(connector);
    gateway->onState = [listening](const Term::RemoteGateway::State& state) {
        listening->store(state.listening ? state.port.value_or(0) : 0);
    };
    // The device that opened the screen is not told about its own view.
    gateway->onScreenOpened = [&notices](const std::string& device, const std::optional<std::string>& id) {
        std::optional<std::string> token;
        if (id)
            for (const auto& [registered, registration] : PushNotifier::registrations())
                if (registered == *id && !registration.token.empty()) token = registration.token;
        notices.screenOpened(device, token);
    };
    // Other processes (the notch companion) read which screen streams are open now.
    gateway->screenBeacon.opened = [](const std::string& id, const std::string& name, Date since) {
        ScreenBeacon::opened(id, name, since, ScreenBeacon::url());
    };
    gateway->screenBeacon.closed = [](const std::string& id) { ScreenBeacon::closed(id, ScreenBeacon::url()); };
    // Guest jobs run under the same tool's `run`.
    std::shared_ptr<RunnerHost> runnerHost =
        RunnerHost::make(RunnerWorkFolders::defaultRoot(), RunnerHost::Seams::system(tool.string()));
    gateway->runnerHost = runnerHost;
    // The host follows the multiplexer already; before its first list arrives the gateway
    // asks the socket once.
    gateway->quilloTerminals = [&quillo](double timeout) {
        std::vector<QuilloTerminal> terminals = quillo.terminals();
        return terminals.empty() ? QuilloSource::readOnce(QuilloSource::defaultSocketPath(), timeout) : terminals;
    };
    auto stopHost = [&host, &notices, gateway, runnerHost] {
        // The notices and a guest job get their last 2 s beside the host's and the gateway's
        // own stop.
        std::thread drained([&notices] { notices.stop(2); });
        std::thread guestEnded([runnerHost] { runnerHost->stop(2.0); });
        host.shutdown();
        // Shared with the completion, which may come after the wait has given up.
        struct Told {
            std::mutex m;
            std::condition_variable cv;
            bool done = false;
        };
        auto told = std::make_shared<Told>();
        gateway->handleSleep(true, [told] {
            std::lock_guard lock(told->m);
            told->done = true;
            told->cv.notify_all();
        });
        {
            std::unique_lock lock(told->m);
            told->cv.wait_for(lock, std::chrono::seconds(3), [&] { return told->done; });
        }
        drained.join();
        guestEnded.join();
        // The sessions end with the process: their terminals close with it.
        std::fflush(nullptr);
        ::_exit(0);
    };
    stopRequest->ready(stopHost);
    SystemSleep sleepWatch(
        SystemSleep::systemBusAddress(),
        [gateway](const SystemSleep::Completion& done) { gateway->handleSleep(false, done); },
        [gateway] { gateway->handleWake(); },
        [](const SystemSleep::Completion& done) {
            RunMark::shutdown(RemoteIdentity::folder());
            done();
        });
    applyRelayOverride();
    gateway->start();
    runnerHost->start();
    for (;;) ::pause();
}

}  // namespace tavvan
