// `runners`: the paired machines this one gives jobs to, asked now: free, or why not.

#include "Platform/Clock.hpp"
#include "TermCore/Runners/RunnerWatch.hpp"
#include "TermCore/Runners/RunnersConfig.hpp"
#include "VantorCore/Compact/CompactValue.hpp"
#include "VantorCore/Queue/JobQueue.hpp"
#include "VantorCore/Text/Joined.hpp"
#include "tavvan/Commands.hpp"
#include "tavvan/PrintLine.hpp"

namespace tavvan {

namespace {

// A free offer named "mini" with capabilities a and b and a ceiling of 8192 MB reads "mini: free ·
// a, b · memory up to 8 GB per job". The last two parts drop out when there is nothing to show.
std::string offerLine(const RunnerOffer& offer) {
    std::string line = offer.name + ": " + (offer.free ? std::string("free") : offer.reason.value_or("not free"));
    if (!offer.capabilities.empty()) line += " \u00b7 " + Text::joined(offer.capabilities, ", ");
    if (offer.guestCeilingMB)
        line += " \u00b7 memory up to " + std::to_string(*offer.guestCeilingMB / 1024) + " GB per job";
    return line;
}

// The reason is always present, as an empty string when there is none, but memory_per_job_mb is
// left out when no ceiling is known. Readers must allow for the missing key.
Compact::Value offerObject(const RunnerOffer& offer) {
    Compact::List capabilities(offer.capabilities.begin(), offer.capabilities.end());
    Compact::Table object{{"id", offer.id},
                          {"name", offer.name},
                          {"free", offer.free},
                          {"reason", offer.reason.value_or("")},
                          {"capabilities", std::move(capabilities)}};
    if (offer.guestCeilingMB) object.emplace("memory_per_job_mb", *offer.guestCeilingMB);
    return object;
}

}  // namespace

int runnersCommand(const CommandLine& line) {
    // Having no machine to ask is a normal state, so the hint comes with status 0.
    if (!RunnersConfig::load().active()) {
        // The settings window's pane and switch, named as the window shows them.
        printLine("No Mac to give jobs to: Tavrin Kelvane → Настройки → ИИ → «Отдавать задачи на свободный Mac».");
        return 0;
    }
    {
        // The refresh has to come before loadRunners, so that the list shows the answers of this
        // call. The block ends the watch before the offers are read.
        RunnerWatch watch;
        watch.refresh();
    }
    const std::vector<RunnerOffer> offers = JobQueue::loadRunners(Clock::now());
    if (line.hasFlag("--json")) {
        Compact::List list;
        for (const RunnerOffer& offer : offers) list.push_back(offerObject(offer));
        printLine(Compact::json(list));
        return 0;
    }
    for (const RunnerOffer& offer : offers) printLine(offerLine(offer));
    return 0;
}

}  // namespace tavvan
