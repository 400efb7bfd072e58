// The cleanup tools: what could be cleaned, a proposal to the owner, and the owner's
// answer. Agents never remove anything themselves.

#include "tavvan/MCPTools.hpp"

#include "VantorCore/Compact/CompactOwnerTools.hpp"
#include "VantorCore/Compact/CompactValue.hpp"
#include "VantorCore/Disk/CleanupPreview.hpp"
#include "VantorCore/Snapshot/StatusDocuments.hpp"
#include "VantorCore/Store/ActionLog.hpp"
#include "VantorCore/Store/CleanupRequests.hpp"
#include "VantorCore/Store/RequestFolders.hpp"
#include "VantorCore/Text/Joined.hpp"

namespace MCPTools {

namespace {

// Carries a cleanup from preview to answer through ids. The preview gives item ids, suggestCleanup
// stores a request for some of them and returns the request's own id, and cleanupResult reads the
// request back by that id. Requests are kept through VantorStore and nothing is held here between
// calls.
constexpr double previewTimeout = 20;

const char* previewNote =
    "Nothing was removed. Show this to the owner, then ask with suggest_cleanup. Items with needs_owner_password "
    "(downloaded simulator images) need administrator rights and nothing here asks for a password: only the owner can "
    "remove them, in a terminal, with the command the cleanup window gives; never run their terminal_command_for_owner "
    "yourself.";
// Begins with a space because it is appended straight after previewNote.
const char* userFoldersNote =
    " Desktop, Documents and Downloads (old installers, project build folders there) are not searched until the owner "
    "allows it in the cleanup window.";

Compact::List listed(const std::vector<std::string>& texts) { return Compact::List(texts.begin(), texts.end()); }

}  // namespace

Result cleanupPreview(const Arguments&) {
    // Read once, so the search and the note about unsearched folders rest on the same answer.
    const bool userFolders = VantorStore::scanUserFolders();
    const std::vector<Cleanup::Item> items = Cleanup::preview(VantorConfig::load(), previewTimeout, userFolders);
    Compact::List entries;
    std::int64_t total = 0;
    for (const Cleanup::Item& item : items) {
        entries.emplace_back(Compact::cleanupItem(item));
        // Every item is listed, but only recommended ones that were not skipped count, and an
        // unknown size adds 0. Recommended items of 2000 bytes and of unknown size, beside an
        // unrecommended one of 5000, give 2000.
        if (item.recommended && !item.skipped) total += item.bytes.value_or(0);
    }
    const std::string note = std::string(previewNote) + (userFolders ? "" : userFoldersNote);
    return {Compact::json(Compact::Table{
                {"items", std::move(entries)}, {"recommended_total_gb", Compact::gbValue(total)}, {"note", note}}),
            false};
}

Result suggestCleanup(const Arguments& arguments) {
    const std::string reason = MCPServer::textArgument("reason", arguments).value_or("");
    std::vector<std::string> items = MCPServer::listArgument("items", arguments).value_or(std::vector<std::string>{});
    // Empty strings go before the check, so a list holding only "" is refused just like a missing
    // one. Duplicates stay.
    std::erase(items, std::string());
    if (items.empty()) return {"items is required: ids from cleanup_preview", true};
    // One unknown id refuses the whole request before anything is stored or logged. All of them
    // are gathered first, so the agent can correct the list in one go.
    std::vector<std::string> unknown;
    for (const std::string& id : items)
        if (!Cleanup::isKnownID(id)) unknown.push_back(id);
    if (!unknown.empty())
        return {"Unknown item ids: " + Text::joined(unknown, ", ") + ". Use ids from cleanup_preview.", true};

    // The id made here is the one stored and returned, which is what lets cleanupResult find the
    // request later.
    const CleanupSuggestion suggestion = CleanupSuggestion::make(reason, items);
    VantorStore::addCleanup(suggestion);
    VantorStore::log({Clock::now(), "ai", "cleanup_suggested", 0, Text::joined(items, ", "), reason});
    // Only the note depends on the application. The request is already stored and logged, and the
    // answer is no error either way.
    const char* note = VantorStore::appProcessRunning()
                           ? "The owner sees the cleanup window in Tavrin Kelvane now."
                           : "The Tavrin Kelvane menu-bar app is not running, so nobody sees it: ask the owner in chat "
                             "instead.";
    return {Compact::json(Compact::Table{{"id", suggestion.id}, {"items", listed(items)}, {"note", note}}), false};
}

Result cleanupResult(const Arguments& arguments) {
    const std::optional<std::string> id = MCPServer::textArgument("id", arguments);
    // A missing id, one that is not text and one the store does not find all end in the same
    // error.
    const std::optional<CleanupSuggestion> suggestion = id ? VantorStore::cleanup(*id) : std::nullopt;
    if (!suggestion) return {"Unknown cleanup id", true};
    // The asked and cleaned lists go out side by side, so the agent can tell a partial cleanup
    // from a full one.
    return {Compact::json(Compact::Table{{"id", suggestion->id},
                                         {"status", suggestion->status},
                                         {"asked", listed(suggestion->itemIDs)},
                                         {"cleaned", listed(suggestion->cleaned)},
                                         {"freed_gb", Compact::gbValue(suggestion->freedBytes)}}),
            false};
}

}  // namespace MCPTools
