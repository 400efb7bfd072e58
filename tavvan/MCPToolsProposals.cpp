// The proposal tools: an agent asks the owner to quit some of their apps, and later reads
// the owner's answer. The tools only write the request; the application shows it.

#include "tavvan/MCPTools.hpp"

#include "VantorCore/Compact/CompactValue.hpp"
#include "VantorCore/Snapshot/Sampler.hpp"
#include "VantorCore/Snapshot/StatusDocuments.hpp"
#include "VantorCore/Store/ActionLog.hpp"
#include "VantorCore/Store/RequestFolders.hpp"
#include "VantorCore/Text/Joined.hpp"
#include "VantorCore/Text/Lowered.hpp"

#include <algorithm>

namespace MCPTools {

namespace {

// Passed to the sampler for the measurement behind a proposal; the call without a snapshot blocks
// for it.
constexpr double proposalMeasureSeconds = 1.0;
// Limits the names in the refusal for unknown entries. User apps alone count towards it, so AI
// tools and other categories take up none of the eight places.
constexpr std::size_t namedHeavyApps = 8;

std::vector<std::string> namesOf(const std::vector<AppGroup>& apps) {
    std::vector<std::string> names;
    for (const AppGroup& app : apps) names.push_back(app.name);
    return names;
}

// Matches whole texts, not parts: the app's name, its bundle id when it has one, or its main pid
// in decimal, so the entry "412" finds the app whose main pid is 412. The entries must already be
// lowered by the caller, because just the app's side is lowered here.
bool named(const AppGroup& app, const std::vector<std::string>& entries) {
    auto listed = [&](const std::string& text) { return std::ranges::find(entries, text) != entries.end(); };
    return listed(Text::lowered(app.name)) || (app.bundleID && listed(Text::lowered(*app.bundleID))) ||
           listed(std::to_string(app.mainPid));
}

// Display text for a message: the entries Foo and Bar give ["Foo", "Bar"], and an empty list gives
// [].
std::string quoted(const std::vector<std::string>& entries) {
    std::vector<std::string> out;
    for (const std::string& entry : entries) out.push_back("\"" + entry + "\"");
    return "[" + Text::joined(out, ", ") + "]";
}

// The answer for named apps that are not all the owner's heavy apps; none when the
// matches can be proposed.
std::optional<Result> refusal(const std::vector<AppGroup>& matches, const std::vector<std::string>& entries,
                              const std::vector<AppGroup>& apps) {
    // One match of another category refuses the whole call. With a user app and an AI tool both
    // matched, nothing is proposed and the message names just the AI tool.
    std::vector<AppGroup> notOwners;
    std::ranges::copy_if(matches, std::back_inserter(notOwners),
                         [](const AppGroup& app) { return app.category != ProcessCategory::userApp; });
    if (!notOwners.empty())
        return Result{"Not the owner's regular apps (AI tools are not proposed): " +
                          Text::joined(namesOf(notOwners), ", "),
                      true};
    // Reached when no entry matched at all. If one of two entries matched, the call goes on with
    // that app, and the "apps" list of the reply shows what was taken.
    if (matches.empty()) {
        std::vector<std::string> heavy;
        // Takes names in snapshot order until the limit is reached; the rest of the loop adds
        // nothing.
        for (const AppGroup& app : apps)
            if (app.category == ProcessCategory::userApp && heavy.size() < namedHeavyApps) heavy.push_back(app.name);
        return Result{"None of " + quoted(entries) + " is among the heavy apps now. Heavy apps: " +
                          Text::joined(heavy, ", "),
                      true};
    }
    return std::nullopt;
}

// The common end of both ways through suggestQuitApps: it stores the request, logs it and returns
// the id that suggestionResult looks up later. It quits nothing.
Result propose(const std::vector<AppGroup>& apps, const std::string& reason) {
    std::vector<QuitSuggestion::Item> items;
    // The items copy the pid, CPU and memory figures out of the measurement, so the request keeps
    // them as they were when the agent asked.
    for (const AppGroup& app : apps)
        items.push_back({app.name, app.bundlePath, app.bundleID, app.mainPid, app.cpuPercent, app.memoryBytes});
    const QuitSuggestion suggestion = QuitSuggestion::make("ai", reason, std::move(items));
    // Stored before the application is looked for and whatever the outcome, so the id in the reply
    // belongs to a stored request even when the note sends the agent to the chat.
    VantorStore::addSuggestion(suggestion);
    const std::vector<std::string> names = namesOf(apps);
    VantorStore::log({Clock::now(), "ai", "suggested", 0, Text::joined(names, ", "), reason});
    // The tool has just written status.json itself: only the application's process tells.
    const char* note = VantorStore::appProcessRunning()
                           ? "The owner sees it in the Tavrin Kelvane panel now."
                           : "The Tavrin Kelvane menu-bar app is not running, so nobody sees it: ask the owner in "
                             "chat to quit these apps instead.";
    Compact::List listed(names.begin(), names.end());
    // A stopped application is not an error of the tool: the flag stays false and the note tells
    // the agent what to do.
    return {Compact::json(Compact::Table{{"id", suggestion.id}, {"apps", listed}, {"note", note}}), false};
}

}  // namespace

// Measures first, then hands the same snapshot to the overload below, so the apps are chosen from
// the very figures saved as the status.
Result suggestQuitApps(const Arguments& arguments) {
    const VantorSnapshot snapshot = Sampler::measure(proposalMeasureSeconds, VantorConfig::load());
    VantorStore::saveStatus(snapshot);
    return suggestQuitApps(snapshot, arguments);
}

// Works from the given snapshot without measuring. With no apps named it proposes the assessment's
// own quit candidates; with names it searches every app of the snapshot and lets refusal decide
// whether the matches may be proposed.
Result suggestQuitApps(const VantorSnapshot& snapshot, const Arguments& arguments) {
    const std::string reason = MCPServer::textArgument("reason", arguments).value_or("");
    // A missing list and an empty one mean the same: the caller leaves the choice to the
    // assessment.
    const std::vector<std::string> received = MCPServer::listArgument("apps", arguments).value_or(std::vector<std::string>{});
    if (received.empty()) {
        if (snapshot.assessment.quitCandidates.empty()) return {"No heavy non-AI apps to propose right now.", false};
        return propose(snapshot.assessment.quitCandidates, reason);
    }
    std::vector<std::string> entries;
    // The lowered copies serve the comparison in named, while the received texts are kept for the
    // refusal, which quotes them as the agent wrote them.
    for (const std::string& entry : received) entries.push_back(Text::lowered(entry));
    std::vector<AppGroup> matches;
    // The loop runs over the apps, not the entries: an app given both by name and by pid is taken
    // once, and two apps with the same name are both taken.
    std::ranges::copy_if(snapshot.apps, std::back_inserter(matches),
                         [&](const AppGroup& app) { return named(app, entries); });
    if (auto refused = refusal(matches, received, snapshot.apps)) return *refused;
    return propose(matches, reason);
}

// Reads a stored request back without changing it. A missing id and an id that is not in the store
// get the same error.
Result suggestionResult(const Arguments& arguments) {
    const std::optional<std::string> id = MCPServer::textArgument("id", arguments);
    const std::optional<QuitSuggestion> suggestion = id ? VantorStore::suggestion(*id) : std::nullopt;
    if (!suggestion) return {"Unknown suggestion id", true};
    std::vector<std::string> asked;
    // The names first asked for go out beside the quit and kept lists, so the agent can compare
    // the answer with its request.
    for (const QuitSuggestion::Item& item : suggestion->items) asked.push_back(item.name);
    auto list = [](const std::vector<std::string>& texts) { return Compact::List(texts.begin(), texts.end()); };
    return {Compact::json(Compact::Table{{"id", suggestion->id},
                                         {"status", suggestion->status},
                                         {"quit", list(suggestion->quit)},
                                         {"kept", list(suggestion->kept)},
                                         {"apps", list(asked)}}),
            false};
}

}  // namespace MCPTools
