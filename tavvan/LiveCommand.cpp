// `tavvan live`: the AI sessions a paired phone's live activity would show, one line each.

#include "Platform/Paths.hpp"
#include "SessionCore/Live/LiveSessions.hpp"
#include "VantorCore/Text/Graphemes.hpp"
#include "tavvan/Commands.hpp"
#include "tavvan/PrintLine.hpp"

#include <algorithm>

namespace tavvan {

namespace liveCommandFile {
namespace {

// The line a phone would head its live activity with: among lines with a title, the first
// waiting one, else working, else done; of one state the newest (a later line only when
// strictly newer). The wire module's own choice lives beside the sealed boxes, whose
// cryptography this program does not load.
const LiveProgressItem* headlineOf(const std::vector<LiveProgressItem>& items) {
    const LiveProgressItem* choice = nullptr;
    for (const LiveProgressItem& item : items) {
        if (item.title.empty()) continue;
        if (choice == nullptr || rank(item.state) < rank(choice->state) ||
            (item.state == choice->state && item.since > choice->since))
            choice = &item;
    }
    return choice;
}

}  // namespace
}  // namespace liveCommandFile

int liveCommand(const CommandLine&) {
    LiveSessions sessions(Paths::home() / ".claude/projects");
    // The lines a phone's live activity would show; the machine's name it carries is not
    // printed, so it is not read.
    std::vector<LiveProgressItem> items = sessions.items();
    std::stable_sort(items.begin(), items.end(), [](const LiveProgressItem& a, const LiveProgressItem& b) { return a.since > b.since; });
    if (items.empty()) {
        printLine("No Claude Code session in the last 30 minutes.");
        return 0;
    }
    const LiveProgressItem* head = liveCommandFile::headlineOf(items);
    for (const LiveProgressItem& item : items) {
        std::string line = head != nullptr && head->id == item.id ? "* " : "  ";
        line += Text::fitted(rawValue(item.state), 7) + " " + item.title + " — ";
        if (item.step) line += std::to_string(*item.step) + "/" + std::to_string(item.steps.value_or(0)) + " ";
        line += item.text.value_or("");
        printLine(line);
    }
    return 0;
}

}  // namespace tavvan
