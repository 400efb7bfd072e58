// `tavvan term external`: the panes of tmux beside the host's own sessions. The host is
// not needed: every operation asks the tmux client on PATH, which is never made to start
// a server.

#include "TermCore/External/ExternalTerminals.hpp"
#include "VantorCore/Text/Joined.hpp"
#include "tavvan/PrintLine.hpp"
#include "tavvan/TermCommands.hpp"
#include "tavvan/Usage.hpp"

namespace tavvan {

int termExternalCommand(const std::vector<std::string>& words) {
    const std::string action = words.size() > 1 ? words[1] : "list";
    const TmuxClient tmux = TmuxClient::standard();
    if (action == "read") {
        std::optional<std::string> text;
        if (words.size() > 2) text = ExternalTerminals::read(tmux, words[2]);
        if (!text) {
            printLine("Cannot read that session.");
            return 1;
        }
        printLines(*text);
        return 0;
    }
    if (action == "send") {
        if (words.size() < 4) {
            printUsage();
            return 2;
        }
        std::string text = Text::joined(std::vector<std::string>(words.begin() + 3, words.end()), " ");
        return ExternalTerminals::send(tmux, words[2], text) ? 0 : 1;
    }
    std::vector<ExternalSession> sessions = ExternalTerminals::sessions(tmux);
    if (sessions.empty()) {
        printLine("No tmux sessions (tmux is not running).");
        return 0;
    }
    for (const ExternalSession& s : sessions)
        printLine(s.id + "  " + s.app + "  " + s.name + (s.busy ? "  (running a command)" : ""));
    return 0;
}

}  // namespace tavvan
