// The move tools: the preview of what could move to an external disk, an agent's
// proposal to the owner and the owner's answer. Nothing is moved here.

#include "tavvan/MCPTools.hpp"

#include "VantorCore/Compact/CompactOwnerTools.hpp"
#include "VantorCore/Relocation/Relocation.hpp"
#include "VantorCore/Snapshot/StatusDocuments.hpp"
#include "VantorCore/Store/ActionLog.hpp"
#include "VantorCore/Text/Joined.hpp"

namespace MCPTools {

namespace {

// Checks item ids against Relocation, records a proposal there and reads it back later by the
// proposal's id. That returned id is the only link between suggestMove and moveResult, since
// nothing is kept here between calls.
Compact::List texts(const std::vector<std::string>& list) { return Compact::List(list.begin(), list.end()); }

}  // namespace

Result movePreview(const Arguments&) { return {Compact::json(Compact::movePreview()), false}; }

// Validates fully before it records: empty ids are dropped, an empty list is refused, and a single
// unknown id refuses the whole proposal.
Result suggestMove(const Arguments& arguments) {
    const std::string reason = MCPServer::textArgument("reason", arguments).value_or("");
    std::vector<std::string> items = MCPServer::listArgument("items", arguments).value_or(std::vector<std::string>{});
    std::erase(items, std::string());
    if (items.empty()) return {"items is required: ids from move_preview", true};
    // Collects every id without a relocation target, so the error names them all at once.
    std::vector<std::string> unknown;
    for (const std::string& id : items)
        if (!Relocation::target(id)) unknown.push_back(id);
    if (!unknown.empty()) return {"Unknown item ids: " + Text::joined(unknown, ", ") + ". Use ids from move_preview.", true};

    // Items come first here, the reverse of CleanupSuggestion::make.
    const Relocation::Suggestion suggestion = Relocation::Suggestion::make(items, reason);
    Relocation::suggest(suggestion);
    // Logged only after the proposal was handed over, so refused calls leave no entry from here.
    VantorStore::log({Clock::now(), "ai", "move_suggested", 0, Text::joined(items, ", "), reason});
    // Chosen after recording, so the proposal and its id exist even when the note says nobody sees
    // it.
    const char* note = VantorStore::appProcessRunning()
                           ? "The owner sees the move window in Tavrin Kelvane within half a minute."
                           : "The Tavrin Kelvane menu-bar app is not running, so nobody sees it: ask the owner in chat instead.";
    return {Compact::json(Compact::Table{{"id", suggestion.id}, {"items", texts(items)}, {"note", note}}), false};
}

Result moveResult(const Arguments& arguments) {
    const std::optional<std::string> id = MCPServer::textArgument("id", arguments);
    // The lookup runs only when an id was given; without one the result is the same error as for
    // an id that is not found.
    const std::optional<Relocation::Suggestion> suggestion = id ? Relocation::suggestion(*id) : std::nullopt;
    if (!suggestion) return {"Unknown move id", true};
    return {Compact::json(Compact::Table{{"id", suggestion->id},
                                         {"status", suggestion->status},
                                         {"asked", texts(suggestion->itemIDs)},
                                         {"moved", texts(suggestion->moved)}}),
            false};
}

}  // namespace MCPTools
