// The uninstall tools: which apps are installed and what one left behind, a proposal to
// the owner to remove an app, and the owner's answer. Nothing here removes anything.

#include "tavvan/MCPTools.hpp"

#include "VantorCore/Compact/CompactOwnerTools.hpp"
#include "VantorCore/Compact/CompactValue.hpp"
#include "VantorCore/Relocation/Uninstall.hpp"
#include "VantorCore/Relocation/UninstallSuggestion.hpp"
#include "VantorCore/Snapshot/StatusDocuments.hpp"
#include "VantorCore/Store/ActionLog.hpp"

namespace MCPTools {

namespace {

// Handed to each scan separately, so a preview of a named app, which scans for apps and then for
// leftovers, gives it out twice.
constexpr double timeout = 20;

// The common refusal for a query that Uninstall::find did not settle, used by the preview and by
// the proposal, so both send the agent to the same place for an exact path or bundle id.
Result noSingleApp(const std::string& query) {
    return {"No single installed app matches \"" + query + "\". Use a path or bundle id from uninstall_preview.", true};
}

}  // namespace

// Has two answers: without an app it lists what is installed, and with one it shows that app and
// its leftovers. An empty text counts as no app.
Result uninstallPreview(const Arguments& arguments) {
    // Read before the query is looked at because both answers need it: one shows the list, the
    // other searches it and then passes it on to the leftover scan.
    const std::vector<Uninstall::App> apps = Uninstall::installedApps(true, timeout);
    const std::string query = MCPServer::textArgument("app", arguments).value_or("");
    if (query.empty()) {
        Compact::List listed;
        for (const Uninstall::App& app : apps) listed.push_back(Compact::installedApp(app));
        return {Compact::json(Compact::Table{
                    {"apps", listed}, {"note", "Nothing was removed. Name one with `app` to see the files it left behind."}}),
                false};
    }
    const std::optional<Uninstall::App> app = Uninstall::find(query, apps);
    if (!app) return noSingleApp(query);
    Compact::List leftovers;
    // The scan takes the full list as well as the chosen app, so `apps` must not be narrowed to
    // the match before this call.
    for (const Uninstall::Leftover& l : Uninstall::leftovers(*app, apps, true, timeout)) leftovers.push_back(Compact::leftover(l));
    return {Compact::json(Compact::Table{
                {"app", Compact::installedApp(*app)},
                {"leftovers", leftovers},
                {"note", "Nothing was removed. Show this to the owner, then ask with suggest_uninstall; everything would "
                         "go to the Trash."}}),
            false};
}

// Stores a request for the owner and returns its id for uninstallResult. The app is required and
// must be found before anything is stored or logged; a missing reason is accepted as an empty
// text.
Result suggestUninstall(const Arguments& arguments) {
    const std::string reason = MCPServer::textArgument("reason", arguments).value_or("");
    const std::string query = MCPServer::textArgument("app", arguments).value_or("");
    if (query.empty()) return {"app is required", true};
    // The list is just searched here and not shown; the empty query was refused first, so that
    // case costs no scan.
    const std::optional<Uninstall::App> app = Uninstall::find(query, Uninstall::installedApps(false, timeout));
    if (!app) return noSingleApp(query);
    const UninstallSuggestion suggestion = UninstallSuggestion::make(reason, *app);
    // Stored whether or not the application is running. The check below changes the note and
    // nothing else, so the returned id can be looked up in both cases.
    VantorStore::addUninstall(suggestion);
    // Logs the name of the app that was found, not the query, which may have been a path or a
    // bundle id.
    VantorStore::log({Clock::now(), "ai", "uninstall_suggested", 0, app->name, reason});
    const char* note = VantorStore::appProcessRunning()
                           ? "The owner sees the uninstall window in Tavrin Kelvane now."
                           : "The Tavrin Kelvane menu-bar app is not running, so nobody sees it: ask the owner in chat "
                             "instead.";
    return {Compact::json(Compact::Table{{"id", suggestion.id}, {"app", app->name}, {"note", note}}), false};
}

// Reads the stored request and changes nothing. A missing id and an unknown one get the same
// error.
Result uninstallResult(const Arguments& arguments) {
    const std::optional<std::string> id = MCPServer::textArgument("id", arguments);
    const std::optional<UninstallSuggestion> suggestion = id ? VantorStore::uninstall(*id) : std::nullopt;
    if (!suggestion) return {"Unknown uninstall id", true};
    // A record without the deleted flag is answered as false, so the reply has the same six keys
    // each time.
    return {Compact::json(Compact::Table{{"id", suggestion->id},
                                         {"app", suggestion->appName},
                                         {"status", suggestion->status},
                                         {"removed", suggestion->removed},
                                         {"deleted_at_once", suggestion->deleted.value_or(false)},
                                         {"trashed_gb", Compact::gbValue(suggestion->bytes)}}),
            false};
}

}  // namespace MCPTools
