// The entries of the cleanup and uninstall previews and of the action log, as agents
// read them.

#include "VantorCore/Compact/CompactOwnerTools.hpp"

namespace Compact {

namespace {

// Caps only path_list; the paths entry still carries the full count.
constexpr std::size_t pathsShown = 5;

// An unknown size becomes null, not 0, so a reader can tell "not measured" from "empty".
Value gbOrNull(const std::optional<std::int64_t>& bytes) { return bytes ? gbValue(*bytes) : Value(); }

}  // namespace

Table cleanupItem(const Cleanup::Item& item) {
    List pathList;
    for (std::size_t i = 0; i < item.paths.size() && i < pathsShown; ++i) pathList.push_back(item.paths[i]);
    // With 7 paths the list holds the first five and then "… 2 more"; with exactly 5 no such line
    // is added. The test also keeps the unsigned subtraction from wrapping round.
    if (item.paths.size() > pathsShown) pathList.push_back("… " + std::to_string(item.paths.size() - pathsShown) + " more");

    Table t{
        {"id", item.id},
        {"title", item.title},
        {"after", item.after},
        {"removal", rawValue(item.removal)},
        {"recommended", item.recommended},
        {"paths", item.paths.size()},
        {"path_list", std::move(pathList)},
        {"size_gb", gbOrNull(item.bytes)},
    };
    if (item.skipped) t["skipped"] = *item.skipped;
    // A command goes out only for items with admin removal; one set on an item of another kind is
    // left out of the answer.
    if (item.removal == Cleanup::Removal::admin) {
        t["needs_owner_password"] = true;
        if (item.command) t["terminal_command_for_owner"] = *item.command;
    }
    return t;
}

Table installedApp(const Uninstall::App& app) {
    Table t{
        {"name", app.name},
        {"path", app.path},
        {"running", app.running},
        {"size_gb", gbOrNull(app.bytes)},
        {"last_used", app.lastUsed ? isoTime(*app.lastUsed) : Value()},
    };
    // An unknown bundle ID or version leaves its key out, whereas an unknown size or last use
    // stays in the table as null.
    if (app.bundleID) t["bundle_id"] = *app.bundleID;
    if (app.version) t["version"] = *app.version;
    return t;
}

Table leftover(const Uninstall::Leftover& leftover) {
    // A leftover matched by name alone is reported as not preselected. size_mb has two forms, a
    // decimal in MiB or a text when there is no byte count, so readers must not count on a number.
    return Table{
        {"path", leftover.path},
        {"folder", leftover.folder},
        {"preselected", !leftover.byName},
        {"size_mb", leftover.bytes ? mib(static_cast<double>(*leftover.bytes)) : Value("sandbox data, not measured")},
    };
}

Table action(const VantorStore::Action& action) {
    return Table{
        {"time", isoTime(action.date)},
        {"actor", action.actor},
        {"kind", action.kind},
        {"name", action.name},
        {"detail", action.detail},
        {"pid", action.pid},
    };
}

}  // namespace Compact
