// `tavvan term quillo ...`: the outside multiplexer's terminals and their agents' states,
// what a new terminal can start, starting one, and ending one this system started. With
// `--push` a terminal that becomes blocked is also told to the paired phones, as the push
// rules decide, while remote access is on.

#include "LinkCore/BlockedTerminalNotice.hpp"
#include "LinkCore/PushNotifier.hpp"
#include "LinkCore/PushRules.hpp"
#include "LinkCore/RemoteIdentity.hpp"
#include "SessionCore/Quillo/QuilloSource.hpp"
#include "VantorCore/Quillo/QuilloDisplay.hpp"
#include "tavvan/LocalTime.hpp"
#include "tavvan/PrintLine.hpp"
#include "tavvan/RelayOverride.hpp"
#include "tavvan/TermCommands.hpp"

#include <condition_variable>
#include <filesystem>
#include <mutex>

namespace tavvan {

namespace termQuilloFile {
namespace {

// Bounds the wait of a plain listing for the source's first report; after 5 s without one, list
// says that quillo is not running. It does not apply to --watch, which has no end of its own.
constexpr double listSeconds = 5;
constexpr double killListSeconds = 5;

// Builds one listing line: mark, address, agent, the name in brackets if there is one, then the
// summary in the given language. A blocked terminal at address a1 with agent x and name build
// gives "! a1  x (build)  " and the summary.
std::string terminalLine(const QuilloTerminal& terminal, AppLanguage language) {
    // A state other than blocked or working gets a blank, not nothing, so the address starts in
    // the third column on every line.
    const char mark = terminal.state == "blocked" ? '!' : terminal.state == "working" ? '~' : ' ';
    std::string line = std::string(1, mark) + " " + terminal.address + "  " + terminal.agent;
    if (terminal.name) line += " (" + *terminal.name + ")";
    return line + "  " + Quillo::summary(terminal, language);
}

// An empty list does not tell a missing qc from one with nothing to offer, so the message names
// both and the exit status stays 0.
int agents() {
    const std::vector<QuilloAgent> agents = QuilloSource::templates();
    if (agents.empty()) {
        printLine("No qc, or nothing to start.");
        return 0;
    }
    for (const QuilloAgent& agent : agents)
        printLine(agent.name + "  " + (agent.templated ? "template" : "program") + (agent.detail ? "  " + *agent.detail : ""));
    return 0;
}

// The subcommand is words[1], so the agent is words[2]; without it the source is given no agent.
// On success the address is the whole output, so a script can take it as it is.
int startNew(const std::vector<std::string>& words) {
    std::error_code error;
    // The error_code form does not throw when the current directory is gone or unreadable; the run
    // is then asked for without a directory.
    const std::filesystem::path here = std::filesystem::current_path(error);
    const auto agent = words.size() > 2 ? std::optional<std::string>(words[2]) : std::nullopt;
    const auto started = QuilloSource::run(agent, error ? std::nullopt : std::optional<std::string>(here.string()));
    if (const auto* address = std::get_if<std::string>(&started)) {
        printLine(*address);
        return 0;
    }
    const auto& failure = std::get<QuilloSource::Failure>(started);
    // Only a failure of kind quillo has its own text shown; any other kind is reported as a
    // missing qc.
    printLine(failure.kind == QuilloSource::Failure::Kind::quillo ? failure.text : "qc is not installed.");
    return 1;
}

// Asks for the terminals anew before ending one, and goes on only if the address is listed with
// vantor true. Exit status 2 means a missing address, 1 a refusal or a failed kill.
int end(const std::vector<std::string>& words) {
    if (words.size() < 3) {
        printLine("tavvan term quillo kill ADDRESS");
        return 2;
    }
    const std::string& address = words[2];
    bool ours = false;
    // An address that is not in this reading leaves ours false, so a terminal that cannot be seen
    // is refused like a foreign one and kill is not called.
    for (const QuilloTerminal& terminal : QuilloSource::readOnce(QuilloSource::defaultSocketPath(), killListSeconds))
        if (terminal.address == address && terminal.vantor == true) ours = true;
    if (!ours) {
        printLine(address + " is not a quillo terminal Kelvane started: end it with qc.");
        return 1;
    }
    if (const auto failure = QuilloSource::kill(address)) {
        printLine(failure->kind == QuilloSource::Failure::Kind::quillo ? failure->text : "qc is not installed.");
        return 1;
    }
    printLine("ended " + address);
    return 0;
}

// The multiplexer's source and the relay's answers print from threads of their own: each
// line goes out whole.
std::mutex printing;

// The caller must not hold printing already: the mutex is not recursive. onChange takes it itself
// for a whole block of lines and therefore calls printLine directly.
void say(const std::string& line) {
    const std::lock_guard<std::mutex> hold(printing);
    printLine(line);
}

// The blocked terminals' pushes, each counted once the relay has answered it.
class BlockedPushes {
public:
    void blocked(const QuilloTerminal& terminal) {
        // With remote access off the rules are not asked at all, so the terminal leaves no trace
        // in rules_.
        if (!RemoteIdentity::isEnabled()) return;
        std::optional<PushNotifier::Builder> message = rules_.blockedTerminal(terminal);
        if (!message) return;
        {
            // Counted before the send, since the answer may come before sendCounted returns. The
            // lock is given up before the call because the answer takes it too.
            const std::lock_guard<std::mutex> hold(lock_);
            ++underway_;
        }
        PushNotifier::sendCounted("quillo", std::nullopt, BlockedTerminalNotice::wantsQuillo, *message,
                                  [this](std::size_t devices) {
                                      // Printed before the count goes down, so drain cannot return
                                      // while this line is still to come.
                                      say("pushed to " + std::to_string(devices) + " iPhone(s)");
                                      const std::lock_guard<std::mutex> hold(lock_);
                                      --underway_;
                                      // Notified with lock_ still held: drain cannot return until
                                      // it is released, and the object, a local of list, may be
                                      // destroyed right after. The answer must come exactly once
                                      // for each send, or drain would wait forever.
                                      done_.notify_all();
                                  });
    }
    // Waits for the pushes still on their way; each ends within the relay's time limit.
    void drain() {
        std::unique_lock<std::mutex> hold(lock_);
        done_.wait(hold, [&] { return underway_ == 0; });
    }

private:
    // Kept for the life of the object, so one set of rules sees all blocked terminals of a run. It
    // is used outside lock_, so blocked must not be called from two threads at once.
    PushRules rules_;
    std::mutex lock_;
    std::condition_variable done_;
    int underway_ = 0;
};

// Runs both modes over one source: --watch prints each change under a time line and does not
// return, while a plain listing waits for the first report, stops the source and prints once.
int list(bool watch, bool push) {
    const AppLanguage language = Language::current();
    const std::filesystem::path socket = QuilloSource::defaultSocketPath();
    std::error_code error;
    // A plain listing answers at once when there is no socket, or when it cannot be checked. A
    // watch goes on, leaving the source to deal with a socket that is not there yet.
    if (!watch && !std::filesystem::exists(socket, error)) {
        printLine("quillo is not running on this Mac.");
        return 0;
    }
    std::mutex lock;
    std::condition_variable told;
    bool first = false;
    BlockedPushes pushes;
    // Declared after the mutex, the condition and pushes, which its handlers use by reference, so
    // it is destroyed before them.
    QuilloSource source(socket);
    source.onChange = [&](const std::vector<QuilloTerminal>& terminals) {
        if (watch) {
            const std::lock_guard<std::mutex> whole(printing);
            printLine("— " + localTime(Clock::now(), "%H:%M:%S"));
            for (const QuilloTerminal& terminal : terminals) printLine(terminalLine(terminal, language));
        }
        const std::lock_guard<std::mutex> hold(lock);
        first = true;
        told.notify_all();
    };
    // Runs in both modes, so a plain listing can also print BLOCKED lines, and with --push send
    // pushes, before its own lines.
    source.onBlocked = [&](const QuilloTerminal& terminal) {
        say("BLOCKED " + terminalLine(terminal, language));
        if (push) pushes.blocked(terminal);
    };
    // Both handlers are set before the start, so the first report cannot be missed.
    source.start();
    std::unique_lock<std::mutex> hold(lock);
    if (watch) {
        // Followed until the process is ended.
        told.wait(hold, [] { return false; });
    }
    // The predicate makes a report that came before this wait count, and a chance wake-up not
    // count. The result is false only if no report came in 5 s.
    const bool listed = told.wait_for(hold, std::chrono::duration<double>(listSeconds), [&] { return first; });
    // onChange takes the same lock; keeping it over stop could leave a handler and this thread
    // waiting for each other.
    hold.unlock();
    const std::vector<QuilloTerminal> terminals = source.terminals();
    source.stop();
    // Comes after stop and before pushes goes out of scope: a push answered later would call into
    // a destroyed object.
    pushes.drain();
    const std::lock_guard<std::mutex> whole(printing);
    if (!listed) {
        printLine("quillo is not running on this Mac.");
        return 0;
    }
    if (terminals.empty()) printLine("quillo runs, no live terminals.");
    for (const QuilloTerminal& terminal : terminals) printLine(terminalLine(terminal, language));
    return 0;
}

}  // namespace
}  // namespace termQuilloFile

// Any word other than agents, new and kill, or none, falls through to the listing. Subcommands
// come from words, flags from arguments.
int termQuilloCommand(const std::vector<std::string>& arguments, const std::vector<std::string>& words) {
    using namespace termQuilloFile;
    const std::string sub = words.size() > 1 ? words[1] : "";
    if (sub == "agents") return agents();
    if (sub == "new") return startNew(words);
    if (sub == "kill") return end(words);
    // Matches a whole argument at any position, so "--push=1" is not taken for --push.
    const auto flag = [&](const char* name) { return std::find(arguments.begin(), arguments.end(), name) != arguments.end(); };
    const bool push = flag("--push");
    // Has to come before list, which may send the first push as soon as its source starts.
    if (push) applyRelayOverride();
    return list(flag("--watch"), push);
}

}  // namespace tavvan
