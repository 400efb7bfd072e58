// `tavvan term-host`: the terminal session host as a process of its own. It prints
// nothing on success; it ends by itself after 600 idle seconds, and on SIGTERM or SIGINT
// after saving its sessions. A host already running makes it exit 0 at once. While the
// machine is awake it holds a sleep delay with the login manager; nothing here needs the
// moment before a sleep yet, so each sleep is let go at once.
//
// It follows the outside multiplexer for its whole life and keeps one reader of the live
// Claude Code sessions; a line typed from a paired phone into a session that shows a
// multiplexer terminal goes to the action log as the owner's input.
//
// The notices for paired devices (load, disk space, drive health, power, ended commands)
// start with it; on a stopping signal they get their last 2 s beside the host's own stop.

#include "LinkCore/HostNotices.hpp"
#include "Platform/CaughtSignal.hpp"
#include "Platform/Files.hpp"
#include "Platform/WorkQueue.hpp"
#include "TermCore/Host/TermHost.hpp"
#include "TermCore/Runners/RunnerWatch.hpp"
#include "TermCore/Host/TermPaths.hpp"
#include "Platform/SystemSleep.hpp"
#include "Platform/Paths.hpp"
#include "SessionCore/Live/LiveSessions.hpp"
#include "SessionCore/Quillo/QuilloSource.hpp"
#include "VantorCore/Store/ActionLog.hpp"
#include "tavvan/Commands.hpp"
#include "tavvan/PrintLine.hpp"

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

int termHostCommand(const CommandLine&) {
    Term::TermHost host(Term::TermPaths::socketPath());
    host.idleExit = 600;
    host.store = TermSessionStore{TermSessionStore::defaultDirectory()};
    HostNotices notices;
    host.onCommandFinished = [&notices](const Term::TermHost::CommandFinished& f) {
        notices.commandFinished({f.session, f.title, f.command, f.exitCode, f.duration});
    };
    host.onRemoteInput = [](const std::string&, const std::optional<std::string>& startCommand, const std::string& bytes) {
        if (const auto label = QuilloSource::inputLabel(startCommand, bytes))
            VantorStore::log({Clock::now(), "owner", "terminal_input", 0, *label, "iPhone"});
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
    [[maybe_unused]] LiveSessions liveSessions(Paths::home() / ".claude/projects");
    quillo.start();
    notices.startLive({[&] { return liveSessions.items(quillo.terminals()); }, [&] { return liveSessions.scan(); },
                       [&] { return quillo.terminals(); }});
    CaughtSignal::catchQuietly(SIGHUP);
    SerialQueue signals("term-signals");
    auto stopHost = [&host, &notices] {
        std::thread drained([&notices] { notices.stop(2); });
        host.shutdown();
        drained.join();
        // The sessions end with the process: their terminals close with it.
        std::fflush(nullptr);
        ::_exit(0);
    };
    auto terminate = CaughtSignal::watch(SIGTERM, signals.queue(), stopHost);
    auto interrupt = CaughtSignal::watch(SIGINT, signals.queue(), stopHost);
    SystemSleep sleepWatch(
        SystemSleep::systemBusAddress(), [](const SystemSleep::Completion& done) { done(); }, [] {});
    for (;;) ::pause();
}

}  // namespace tavvan
