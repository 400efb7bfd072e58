/*
 * Builds a fixed list of events dated back from one moment and writes it to a log file in a
 * temporary folder, which lives as long as the log object.
 */
#include "Tavrin_Kelvane/Render/DemoActions.hpp"

#include "VantorCore/Store/ActionLog.hpp"

#include <string>

namespace Render {

std::vector<VantorStore::Action> demoActions(Date now) {
    // Minutes before `now`: with `now` at 18:05, ago(185) is 15:00. Keep the ages below falling,
    // so the oldest entry stays first.
    const auto ago = [now](int minutes) { return now - std::chrono::minutes(minutes); };
    return {
        {ago(185), "owner", "cleanup", 0, "Кэши Xcode", "4,2 ГБ · 3 items"},
        {ago(140), "claude", "suggested", 0, "Simulator", ""},
        {ago(138), "owner", "quit_app", 911, "Simulator", ""},
        {ago(96), "vantor", "guard_slowed", 0, "3", ""},
        {ago(88), "vantor", "guard_restored", 0, "", ""},
        {ago(52), "vantor", "simulator_shutdown", 0, "iPhone 16 Pro", ""},
        {ago(31), "claude", "remote_call", 0, "Очередь задач", "Claude Code"},
        {ago(9), "owner", "quit_app", 4410, "Docker Desktop", "force"},
    };
}

// folder_ must stay declared before file_, whose path is built from it.
DemoActionLog::DemoActionLog(const std::filesystem::path& parent, Date now)
    : folder_(parent, "activity-"), file_(folder_.path() / "actions.jsonl") {
    for (const VantorStore::Action& action : demoActions(now)) VantorStore::appendAction(file_, action);
}

}  // namespace Render
