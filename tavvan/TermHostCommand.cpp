// `tavvan term-host`: the terminal session host as a process of its own. It prints
// nothing on success; it ends by itself after 600 idle seconds, and on SIGTERM or SIGINT
// after saving its sessions. A host already running makes it exit 0 at once. While the
// machine is awake it holds a sleep delay with the login manager; nothing here needs the
// moment before a sleep yet, so each sleep is let go at once.

#include "Platform/CaughtSignal.hpp"
#include "Platform/Files.hpp"
#include "Platform/WorkQueue.hpp"
#include "TermCore/Host/TermHost.hpp"
#include "TermCore/Host/TermPaths.hpp"
#include "Platform/SystemSleep.hpp"
#include "tavvan/Commands.hpp"
#include "tavvan/PrintLine.hpp"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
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
    try {
        host.start();
    } catch (const Term::TermHostError& e) {
        if (e.kind == Term::TermHostError::Kind::alreadyRunning) return 0;
        return failed("socket(" + std::to_string(e.code) + "): " + std::strerror(e.code));
    } catch (const Files::FileError& e) {
        return failed(e.what());
    }
    CaughtSignal::catchQuietly(SIGHUP);
    SerialQueue signals("term-signals");
    auto stopHost = [&host] {
        host.shutdown();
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
