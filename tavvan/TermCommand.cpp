// `tavvan term ...`: the sessions of the terminal session host, seen and driven from the
// command line (list, new, send, kill, rename, keep), and the panes of tmux beside them
// (`term external`). Host sub-commands open one connection, send their requests and end
// on the host's answer, a timer, or the host's hang-up.

#include "TermCore/Host/QuilloAddress.hpp"
#include "TermCore/Host/TermHost.hpp"
#include "TermCore/Host/TermHostLauncher.hpp"
#include "TermCore/Host/TermPaths.hpp"
#include "VantorCore/Text/Joined.hpp"
#include "tavvan/Commands.hpp"
#include "tavvan/PrintLine.hpp"
#include "tavvan/TermCall.hpp"
#include "tavvan/TermCommands.hpp"
#include "tavvan/Usage.hpp"

#include <filesystem>
#include <system_error>

namespace tavvan {

namespace {

using namespace std::chrono_literals;
using Term::controlMessage;
using Term::TermMessage;
using Words = std::vector<std::string>;

constexpr auto answerLimit = 3s;
// A shell that lets the hang-up pass ends by the host's forced stop, three seconds after
// the host read "kill": that end is still waited for, with time for the host to see it.
constexpr auto killLimit = Term::TermHost::forcedStopDelay + 2s;
// Time for the last requests to be written before the process ends.
constexpr auto writeGrace = 200ms;

// An "error" answer ends the command with its text ("error" when it has none) and status
// 1; whether the message was one.
bool endedByError(TermCall& call, const TermMessage& m) {
    if (m.op != "error") return false;
    printLine(m.error && !m.error->empty() ? *m.error : "error");
    call.settle(1);
    return true;
}

const Term::TermSessionInfo* findSession(const TermMessage& m, const std::string& id) {
    if (!m.sessions) return nullptr;
    for (const auto& s : *m.sessions)
        if (s.id == id) return &s;
    return nullptr;
}

// A host sub-command: sets up the call once a host answered; a status (the usage's 2)
// when its words do not fit, else nothing and the call settles later.
using HostCommand = std::optional<int> (*)(TermCall& call, const Words& words, const CommandLine& line);

std::optional<int> newSession(TermCall& call, const Words& words, const CommandLine&) {
    TermMessage create = controlMessage("create");
    create.cols = 120;
    create.rows = 32;
    if (words.size() > 1) create.cwd = absoluteFolder(words[1]);
    call.start([&call](const TermMessage& m) {
        if (endedByError(call, m)) return;
        if (m.op == "created" && m.session) {
            call.send(controlMessage("detach", m.session));
            printLine(*m.session);
            call.settleAfter(writeGrace, 0);
        }
    });
    call.send(create);
    return std::nullopt;
}

std::optional<int> sendText(TermCall& call, const Words& words, const CommandLine& line) {
    if (words.size() < 3) return 2;
    const std::string id = words[1];
    std::string text = typedText(Words(words.begin() + 2, words.end()), line.hasFlag("--no-return"));
    call.start([&call, id, text](const TermMessage& m) {
        if (endedByError(call, m)) return;
        if (m.op == "attached") {
            call.sendInput(id, text);
            call.send(controlMessage("detach", id));
            call.settleAfter(writeGrace, 0);
        }
    });
    call.send(controlMessage("attach", id));
    return std::nullopt;
}

std::optional<int> killSession(TermCall& call, const Words& words, const CommandLine&) {
    if (words.size() < 2) return 2;
    const std::string id = words[1];
    call.start([&call, id](const TermMessage& m) {
        if (endedByError(call, m)) return;
        if (m.op == "exited" && m.session == id) {
            printLine("Closed " + id + ".");
            call.settle(0);
        }
    });
    call.send(controlMessage("attach", id));
    call.send(controlMessage("kill", id));
    call.after(killLimit, [&call] {
        printLine("No such session or it did not end.");
        call.settle(1);
    });
    return std::nullopt;
}

void noAnswerAfterLimit(TermCall& call) {
    call.after(answerLimit, [&call] {
        printLine("No answer from the host.");
        call.settle(1);
    });
}

std::optional<int> renameSession(TermCall& call, const Words& words, const CommandLine&) {
    if (words.size() < 2) return 2;
    const std::string id = words[1];
    const std::string name = Text::joined(Words(words.begin() + 2, words.end()), " ");
    call.start([&call, id, name, renameSent = false](const TermMessage& m) mutable {
        if (endedByError(call, m) || m.op != "sessions") return;
        const Term::TermSessionInfo* session = findSession(m, id);
        if (session == nullptr) {
            printLine("No such session.");
            call.settle(1);
        } else if (renameSent) {
            printLine(id + ": " + session->title);
            call.settle(0);
        } else if (Term::quilloAddress(*session)) {
            printLine(id + " shows a quillo terminal: it keeps its title.");
            call.settle(1);
        } else {
            renameSent = true;
            TermMessage rename = controlMessage("rename", id);
            rename.title = name;
            call.send(rename);
            call.send(controlMessage("list"));
        }
    });
    call.send(controlMessage("list"));
    noAnswerAfterLimit(call);
    return std::nullopt;
}

std::optional<int> keepSession(TermCall& call, const Words& words, const CommandLine&) {
    if (words.size() < 2) return 2;
    if (words.size() > 2 && words[2] != "on" && words[2] != "off") return 2;
    const std::string id = words[1];
    TermMessage keep = controlMessage("keep", id);
    keep.keep = words.size() < 3 || words[2] == "on";
    call.start([&call, id](const TermMessage& m) {
        if (endedByError(call, m) || m.op != "sessions") return;
        const Term::TermSessionInfo* session = findSession(m, id);
        if (session == nullptr) return;
        printLine(session->keep ? "Keeping " + id + " running: " + *session->keep : id + ": not restarted any more.");
        call.settle(0);
    });
    call.send(keep);
    noAnswerAfterLimit(call);
    return std::nullopt;
}

std::optional<int> listSessions(TermCall& call, const Words&, const CommandLine&) {
    call.start([&call](const TermMessage& m) {
        if (m.op != "sessions") return;
        if (!m.sessions || m.sessions->empty()) printLine("No terminal sessions.");
        else
            for (const auto& s : *m.sessions) printLine(sessionLine(s));
        call.settle(0);
    });
    call.send(controlMessage("list"));
    return std::nullopt;
}

struct Entry {
    const char* word;
    HostCommand command;
};

// Tried in this order; any other word lists the sessions.
const Entry hostCommands[] = {
    {"new", newSession}, {"send", sendText}, {"kill", killSession}, {"rename", renameSession}, {"keep", keepSession},
};

int hostCommand(const CommandLine& line, const Words& words) {
    const std::string word = words.empty() ? "list" : words[0];
    HostCommand command = listSessions;
    for (const Entry& entry : hostCommands)
        if (word == entry.word) command = entry.command;
    const std::string socket = Term::TermPaths::socketPath();
    if (command == newSession) Term::TermHostLauncher::ensureRunning(ownProgramPath(line), socket, 5.0);
    TermCall call(socket);
    if (!call.connected()) {
        // Only a plain list succeeds without a host: it has nothing to show.
        if (!call.noHost()) {
            printError(call.connectFailure());
            return 1;
        }
        printLine("No terminal sessions (the host is not running).");
        if (word == "list") return 0;
        printError(call.connectFailure());
        return 1;
    }
    if (std::optional<int> status = command(call, words, line)) {
        printUsage();
        return *status;
    }
    return call.wait();
}

}  // namespace

std::string absoluteFolder(const std::string& folder) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(folder, error);
    return error ? folder : absolute.string();
}

std::string typedText(const std::vector<std::string>& words, bool noReturn) {
    Words kept;
    for (const std::string& w : words)
        if (w != "--no-return") kept.push_back(w);
    std::string text = Text::joined(kept, " ");
    if (!noReturn) text += '\r';
    return text;
}

std::string sessionLine(const Term::TermSessionInfo& s) {
    std::string line = s.id + "  pid " + std::to_string(s.pid) + "  " + std::to_string(s.cols) + "x" +
                       std::to_string(s.rows) + "  clients " + std::to_string(s.clients) + "  " + s.title;
    if (s.foreground) line += "  [" + *s.foreground + "]";
    if (s.cwd) line += "  " + *s.cwd;
    if (s.keep) line += "  keep: " + *s.keep;
    return line;
}

int termCommand(const CommandLine& line) {
    const auto& arguments = line.arguments();
    Words words(arguments.begin() + std::min<std::size_t>(2, arguments.size()), arguments.end());
    const std::string word = words.empty() ? "list" : words[0];
    if (word == "external") return termExternalCommand(words);
    if (word == "quillo") return termQuilloCommand(arguments, words);
    return hostCommand(line, words);
}

}  // namespace tavvan
