/*
 * Holds the table of tools and turns it into the JSON that describes them to agents. Data flows
 * one way: the table is built once, each built entry becomes an object with a JSON Schema for its
 * arguments, and those objects are gathered into one array. Both the table and the array are kept
 * in function-local statics, so they are made on first use, in the right order, and stay unchanged
 * until the program ends. A change to an entry therefore needs no other edit here to reach the
 * listing.
 */
#include "tavvan/MCPCatalogue.hpp"

#include <nlohmann/json.hpp>

namespace MCPCatalogue {

namespace {

// The table itself. Descriptions refer to other tools by name, and the text in MCPInstructions
// does so too, as plain words that the compiler cannot check, so renaming a tool means searching
// both. The previews, proposals and answers form chains: suggest_cleanup takes item ids from
// cleanup_preview and returns the id that cleanup_result requires.
std::vector<Tool> makeTools() {
    // Designated initializers must follow the order in which Tool and Argument declare their
    // fields, so .minimum goes before .required, or the code does not compile. A field left out
    // keeps its default: an entry without .built stays out of the listing, and one without .hint
    // announces nothing about its effect. The entries are copied from the initializer list into
    // the vector, a cost paid once because allTools keeps the result.
    return {
        {.name = "system_status",
         .description = "Current Mac load: level (ok/busy/overloaded/critical), health score 0-100 with what took points off, CPU, memory pressure, swap, disks, thermal state, recommended parallel heavy jobs and build threads, advice, heaviest processes, processes busy for minutes (long_cpu), zombie processes, AI-started tasks and the owner's apps worth quitting.",
         .arguments = {
             {.name = "fresh", .type = ArgumentType::flag, .description = "Measure now (1 s) instead of using the menu-bar app's snapshot (≤5 s old)."},
             {.name = "include_processes", .type = ArgumentType::flag, .description = "Include process lists (default true)."},
         },
         .hint = Hint::readOnly,
         .built = true},
        {.name = "list_processes",
         .description = "Heaviest processes with category: ai_task (started by an AI agent; session = yours / other / orphaned; you may stop yours and orphaned ones with kill_ai_process, never another live session's), ai_agent / ai_infra (AI tools and MCP servers; protected), user_app (the owner's; only suggest), system.",
         .arguments = {
             {.name = "category", .type = ArgumentType::text, .description = "Filter; 'apps' lists whole apps with helpers summed.", .choices = {"ai_task", "ai_agent", "ai_infra", "user_app", "system", "apps"}},
             {.name = "sort_by", .type = ArgumentType::text, .choices = {"impact", "cpu", "memory"}},
             {.name = "limit", .type = ArgumentType::integer, .minimum = 1, .maximum = 100},
         },
         .hint = Hint::readOnly,
         .built = true},
        {.name = "wait_for_capacity",
         .description = "Take a turn in the Mac's one queue of heavy work for all AI sessions. Answers within 45 s: either it is your turn (start now; it lasts 15 minutes) or your place and why you wait. The place is kept; ask again in a few minutes (do light work meanwhile). In a shell prefer `tavvan run -- <command>`, which waits by itself and holds the turn exactly while the command runs.",
         .arguments = {
             {.name = "label", .type = ArgumentType::text, .description = "What the job is, shown to the owner in the queue."},
             {.name = "timeout_seconds", .type = ArgumentType::integer, .description = "How long this call may wait for the turn (default 20, at most 45).", .minimum = 0},
         },
         .hint = Hint::readOnly,
         .built = true},
        {.name = "queue_status",
         .description = "The queue of heavy work: who is waiting and running, from which project; silent_minutes marks a running job with no CPU, disk or output that long (it may be hung).",
         .hint = Hint::readOnly,
         .built = true},
        {.name = "kill_ai_process",
         .description = "Stop a process that an AI agent started (category ai_task) in YOUR session, or an orphaned one whose agent exited: stale dev servers, runaway builds, hung tests, forgotten background jobs. Sends SIGTERM (SIGKILL with force) to it and its AI-started children. Refuses the owner's apps, AI tools, MCP servers and system processes. Logged and shown to the owner.",
         .arguments = {
             {.name = "pid", .type = ArgumentType::integer, .required = true},
             {.name = "reason", .type = ArgumentType::text, .description = "Why it is safe to stop; shown to the owner.", .required = true},
             {.name = "force", .type = ArgumentType::flag, .description = "SIGKILL instead of SIGTERM (use after SIGTERM failed)."},
             {.name = "include_children", .type = ArgumentType::flag, .description = "Also stop its AI-started children (default true)."},
         },
         .hint = Hint::destructive,
         .built = true},
        {.name = "suggest_quit_apps",
         .description = "Ask the owner to quit some of their own (non-AI) apps to free CPU/memory. Shows a panel in the Tavrin Kelvane menu-bar app; the owner decides app by app. Returns a suggestion id for suggestion_result. Without 'apps', proposes the current quit candidates.",
         .arguments = {
             {.name = "apps", .type = ArgumentType::textList, .description = "App names, bundle IDs or main pids."},
             {.name = "reason", .type = ArgumentType::text, .description = "Short reason in the owner's language (Russian), e.g. what you are about to run.", .required = true},
         },
         .hint = Hint::none,
         .built = true},
        {.name = "suggestion_result",
         .description = "The owner's answer to a suggest_quit_apps proposal: pending, or which apps were quit/kept.",
         .arguments = {
             {.name = "id", .type = ArgumentType::text, .required = true},
         },
         .hint = Hint::readOnly,
         .built = true},
        {.name = "disk_report",
         .description = "Free space on local disks and sizes of regenerable developer caches (DerivedData, simulators, package caches, models) with how to clean each. Reports only; deleting is the owner's decision.",
         .hint = Hint::readOnly,
         .built = true},
        {.name = "cleanup_preview",
         .description = "What Tavrin Kelvane can clean now and how much each item frees: developer caches, simulators of removed iOS versions, old installers in Downloads/Desktop (to the Trash), build folders of projects idle for 7+ days. Each item: id, size, how it is removed, what has to be rebuilt or downloaded after, whether it is recommended, and why it is skipped (e.g. a build is running). Removes nothing. Can take up to a minute.",
         .hint = Hint::readOnly,
         .built = true},
        {.name = "suggest_cleanup",
         .description = "Ask the owner to clean some cleanup_preview items. Opens the cleanup window in the Tavrin Kelvane menu-bar app with these items selected; the owner confirms or changes the selection. Returns an id for cleanup_result. Show the owner the preview first.",
         .arguments = {
             {.name = "items", .type = ArgumentType::textList, .description = "Item ids from cleanup_preview.", .required = true},
             {.name = "reason", .type = ArgumentType::text, .description = "Short reason in the owner's language (Russian), e.g. what needs the space.", .required = true},
         },
         .hint = Hint::none,
         .built = true},
        {.name = "move_preview",
         .description = "Read-only (D81): big folders that could live on an external disk instead of the Mac (Xcode DerivedData and archives, AI models, developer caches, iPhone backups), with sizes and what happens while the disk is unplugged; external disks that can take them (ext4, xfs, btrfs or f2fs) and why others cannot; folders already moved and whether their disk is connected. Moving happens only in the Tavrin Kelvane window: copy, compare, link, then the original goes.",
         .hint = Hint::readOnly,
         .built = true},
        {.name = "suggest_move",
         .description = "Ask the owner to move some move_preview items to an external disk. Opens the move window in the Tavrin Kelvane menu-bar app with these items selected; the owner picks the disk and confirms. Returns an id for move_result. Show the owner the preview first.",
         .arguments = {
             {.name = "items", .type = ArgumentType::textList, .description = "Item ids from move_preview.", .required = true},
             {.name = "reason", .type = ArgumentType::text, .description = "Short reason in the owner's language (Russian).", .required = true},
         },
         .hint = Hint::none,
         .built = true},
        {.name = "move_result",
         .description = "The owner's answer to suggest_move: pending, or which items were moved.",
         .arguments = {
             {.name = "id", .type = ArgumentType::text, .required = true},
         },
         .hint = Hint::readOnly,
         .built = true},
        {.name = "cleanup_result",
         .description = "The owner's answer to suggest_cleanup: pending, or which items were cleaned and how much space it freed.",
         .arguments = {
             {.name = "id", .type = ArgumentType::text, .required = true},
         },
         .hint = Hint::readOnly,
         .built = true},
        {.name = "disk_volumes",
         .description = "Mounted disks: the Mac's startup disk and attached external drives, with total, used, free and purgeable space. Use the name or path with disk_usage.",
         .hint = Hint::readOnly,
         .built = true},
        {.name = "disk_usage",
         .description = "What takes the space on a disk or in a folder: folders to depth 3, the largest files, and advice for each big item with safety safe (can simply be removed: caches, build folders, Trash, installers), review (the owner's files, apps and backups: theirs to decide) or keep (system, app data, Photos/Music libraries, iCloud/cloud drives, a Mac's backups: never delete by hand), plus what it is and how to free it properly. The Tavrin Kelvane app scans with the owner's permissions (folders it may not read are listed as not counted). Read-only. Takes 10-60 s; the result is reused for 10 minutes.",
         .arguments = {
             {.name = "volume", .type = ArgumentType::text, .description = "Disk name or mount path from disk_volumes. Default: the startup disk."},
             {.name = "path", .type = ArgumentType::text, .description = "A folder to look into instead of the whole disk."},
             {.name = "fresh", .type = ArgumentType::flag, .description = "Scan again even if a result from the last 10 minutes exists."},
         },
         .hint = Hint::readOnly,
         .built = true},
        {.name = "uninstall_preview",
         .description = "Installed apps (/opt, /usr/lib, snaps, Flatpaks, ~/Applications, ~/.local/opt, ~/.local/bin) with size, version, last opened date and whether they run, largest first; with `app`, also the files that app left in ~/.config, ~/.cache, ~/.local/share, ~/.local/state and ~/.var/app (preferences, caches, support data, sandbox containers) and which would be preselected. Removes nothing. Can take up to a minute.",
         .arguments = {
             {.name = "app", .type = ArgumentType::text, .description = "App name, bundle id or path."},
         },
         .hint = Hint::readOnly,
         .built = true},
        {.name = "suggest_uninstall",
         .description = "Ask the owner to remove an app. Opens the uninstall window in the Tavrin Kelvane menu-bar app with the app and its files selected; the owner confirms, and the app and files go to the Trash (or, if the owner chooses, are deleted at once). Returns an id for uninstall_result. Show the owner uninstall_preview first.",
         .arguments = {
             {.name = "app", .type = ArgumentType::text, .description = "App name, bundle id or path from uninstall_preview.", .required = true},
             {.name = "reason", .type = ArgumentType::text, .description = "Short reason in the owner's language (Russian).", .required = true},
         },
         .hint = Hint::none,
         .built = true},
        {.name = "uninstall_result",
         .description = "The owner's answer to suggest_uninstall: pending, removed (moved to the Trash, or deleted at once if the owner chose that; with size) or kept.",
         .arguments = {
             {.name = "id", .type = ArgumentType::text, .required = true},
         },
         .hint = Hint::readOnly,
         .built = true},
        {.name = "network_trail",
         .description = "Read-only (D124): where YOUR OWN AI session went on the network today, if the owner switched Tavrin Kelvane's network trail on: per service name or network owner (e.g. «api.anthropic.com», «Cloudflare»), connections, bytes in and out, first and last time, and whether the owner was new for all AI sessions. Never other sessions, never addresses, never the list of known owners. Nothing can be approved or allowed here: the trail only observes.",
         .arguments = {
             {.name = "date", .type = ArgumentType::text, .description = "YYYY-MM-DD; default today."},
         },
         .hint = Hint::readOnly,
         .built = true},
        {.name = "action_history",
         .description = "What Tavrin Kelvane did or was asked to do, newest first: AI processes stopped, apps quit or kept, quit and cleanup proposals, cleanups with sizes.",
         .arguments = {
             {.name = "limit", .type = ArgumentType::integer, .description = "Default 30.", .minimum = 1, .maximum = 200},
         },
         .hint = Hint::readOnly,
         .built = true},
    };
}

// Maps an argument type to its JSON Schema type name. A textList becomes "array", which says
// nothing about the elements; propertySchema adds that part.
const char* typeName(ArgumentType type) {
    // There is no default case, so a compiler that warns about unhandled enumerators can point
    // here when ArgumentType grows.
    switch (type) {
    case ArgumentType::text: return "string";
    case ArgumentType::integer: return "integer";
    case ArgumentType::flag: return "boolean";
    case ArgumentType::textList: return "array";
    }
    // Reached only by a value outside the enumerators; without it the function would run off its
    // end, which is undefined behaviour.
    return "string";
}

// Describes one argument, writing only the keys that have something to say. The sort_by argument
// of list_processes has choices but no description, so it becomes {"type": "string", "enum":
// ["impact", "cpu", "memory"]}. Whether the argument is required is not recorded here, since JSON
// Schema keeps that in the enclosing object.
nlohmann::json propertySchema(const Argument& argument) {
    // The double braces matter: a list whose elements are all pairs starting with a string becomes
    // a JSON object, while a single pair of braces would make the array ["type", …].
    nlohmann::json schema = {{"type", typeName(argument.type)}};
    if (argument.description) schema["description"] = *argument.description;
    // Empty choices mean any value, so the key is left out; an empty enum would instead match no
    // value at all.
    if (!argument.choices.empty()) schema["enum"] = argument.choices;
    // The test is for presence, not for a nonzero value, so the minimum of 0 on timeout_seconds is
    // still written. The bounds are announcements: MCPServer::intArgument returns a number without
    // comparing it with them.
    if (argument.minimum) schema["minimum"] = *argument.minimum;
    if (argument.maximum) schema["maximum"] = *argument.maximum;
    // Tells the client that each element is a string, in line with MCPServer::listArgument, which
    // treats the whole list as absent when one element is of another type.
    if (argument.type == ArgumentType::textList) schema["items"] = {{"type", "string"}};
    return schema;
}

// Gathers a tool's arguments into one object schema. For kill_ai_process that gives four
// properties and a required list of "pid" and "reason".
nlohmann::json inputSchema(const Tool& tool) {
    // Made an object explicitly, because a default json value is null: a tool without arguments,
    // such as queue_status, must still give "properties": {}.
    nlohmann::json properties = nlohmann::json::object();
    nlohmann::json required = nlohmann::json::array();
    for (const Argument& argument : tool.arguments) {
        // Keyed by name, so names must be unique within a tool; a second argument of the same name
        // would replace the first. The json object sorts its keys, so the properties come out
        // alphabetically and not in table order, while the required array keeps the table's order.
        properties[argument.name] = propertySchema(argument);
        if (argument.required) required.push_back(argument.name);
    }
    nlohmann::json schema = {{"type", "object"}, {"properties", std::move(properties)}};
    // Left out when nothing is required, as some drafts of JSON Schema do not accept an empty
    // required array.
    if (!required.empty()) schema["required"] = std::move(required);
    return schema;
}

}  // namespace

// The table is built on the first call, and C++ guarantees that this happens once even when
// threads call together. Later calls return the same vector, which is const and never resized, so
// references to its tools stay valid until static objects are destroyed at exit.
const std::vector<Tool>& allTools() {
    static const std::vector<Tool> tools = makeTools();
    return tools;
}

// Works for any tool, whether built or not; leaving out the unbuilt ones is up to listedTools.
nlohmann::json toolObject(const Tool& tool) {
    nlohmann::json object = {
        {"name", tool.name}, {"description", tool.description}, {"inputSchema", inputSchema(tool)}};
    // A tool has one hint, so at most one of these two assignments runs. With Hint::none, as on
    // the four suggest_ tools, the object has no annotations key at all and claims neither effect.
    if (tool.hint == Hint::readOnly) object["annotations"] = {{"readOnlyHint", true}};
    if (tool.hint == Hint::destructive) object["annotations"] = {{"destructiveHint", true}};
    return object;
}

const nlohmann::json& listedTools() {
    // The lambda is called on the spot, so the array is complete before the static is initialized
    // and no caller can see it half filled. It calls allTools, which builds the table first if
    // nothing has used it yet.
    static const nlohmann::json listed = [] {
        // Starts as an array and not as null, so a catalogue without built tools would list as [].
        nlohmann::json tools = nlohmann::json::array();
        for (const Tool& tool : allTools())
            if (tool.built) tools.push_back(toolObject(tool));
        return tools;
    }();
    return listed;
}

}  // namespace MCPCatalogue
