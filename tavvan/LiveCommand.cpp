// `tavvan live`: the AI sessions a paired phone's live activity would show, one line each.

#include "LinkCore/RemoteIdentity.hpp"
#include "Platform/Paths.hpp"
#include "RemoteCore/Wire/LiveProgress.hpp"
#include "SessionCore/Live/LiveSessions.hpp"
#include "VantorCore/Text/Graphemes.hpp"
#include "tavvan/Commands.hpp"
#include "tavvan/PrintLine.hpp"

#include <algorithm>

namespace tavvan {

int liveCommand(const CommandLine&) {
    LiveSessions sessions(Paths::home() / ".claude/projects");
    LiveProgress progress;
    progress.mac = RemoteIdentity::deviceName();
    progress.items = sessions.items();
    std::stable_sort(progress.items.begin(), progress.items.end(),
                     [](const LiveProgressItem& a, const LiveProgressItem& b) { return a.since > b.since; });
    if (progress.items.empty()) {
        printLine("No Claude Code session in the last 30 minutes.");
        return 0;
    }
    const std::optional<LiveProgressItem> head = headline(progress);
    for (const LiveProgressItem& item : progress.items) {
        std::string line = head && head->id == item.id ? "* " : "  ";
        line += Text::fitted(rawValue(item.state), 7) + " " + item.title + " — ";
        if (item.step) line += std::to_string(*item.step) + "/" + std::to_string(item.steps.value_or(0)) + " ";
        line += item.text.value_or("");
        printLine(line);
    }
    return 0;
}

}  // namespace tavvan
