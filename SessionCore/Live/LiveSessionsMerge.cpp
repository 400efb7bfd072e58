// The live sessions merged with the outside multiplexer's terminals.

#include "SessionCore/Live/LiveSessions.hpp"
#include "VantorCore/Text/AsciiCase.hpp"

#include <set>

namespace liveSessionsMergeFile {
namespace {

bool runsClaude(const QuilloTerminal& terminal) { return Text::lowerASCII(terminal.agent).find("claude") != std::string::npos; }

bool blankName(const std::optional<std::string>& name) {
    return !name || name->find_first_not_of(" \t") == std::string::npos;
}

LiveProgressItem terminalItem(const QuilloTerminal& terminal, LiveProgressState state) {
    LiveProgressItem item;
    item.id = "quillo:" + terminal.address;
    item.title = !blankName(terminal.name) ? *terminal.name : !terminal.agent.empty() ? terminal.agent : "quillo";
    item.state = state;
    if (state == LiveProgressState::waiting) item.text = terminal.msg;
    item.since = terminal.since.value_or(Clock::distantPast());
    item.kind = "quillo";
    return item;
}

}  // namespace
}  // namespace liveSessionsMergeFile

std::vector<LiveProgressItem> LiveSessions::merge(const std::vector<Pair>& pairs, const std::vector<QuilloTerminal>& terminals) {
    using namespace liveSessionsMergeFile;
    std::vector<LiveProgressItem> items;
    for (const Pair& pair : pairs) items.push_back(pair.second);
    std::vector<LiveProgressItem> terminalItems;
    std::set<std::size_t> used;
    for (const QuilloTerminal& terminal : terminals) {
        if (!terminal.state) continue;
        const bool claude = runsClaude(terminal);
        if (*terminal.state == "working") {
            if (!claude) terminalItems.push_back(terminalItem(terminal, LiveProgressState::working));
            continue;
        }
        if (*terminal.state != "blocked") continue;
        if (claude && terminal.address.find('/') == std::string::npos && terminal.cwd) {
            const std::string folder = projectFolderName(*terminal.cwd);
            std::vector<std::size_t> candidates;
            for (std::size_t i = 0; i < pairs.size(); ++i)
                if (pairs[i].first == folder && items[i].state != LiveProgressState::done) candidates.push_back(i);
            if (candidates.size() == 1 && !used.contains(candidates[0])) {
                used.insert(candidates[0]);
                items[candidates[0]].state = LiveProgressState::waiting;
                if (terminal.msg) items[candidates[0]].text = terminal.msg;
                continue;
            }
        }
        terminalItems.push_back(terminalItem(terminal, LiveProgressState::waiting));
    }
    items.insert(items.end(), terminalItems.begin(), terminalItems.end());
    return items;
}
