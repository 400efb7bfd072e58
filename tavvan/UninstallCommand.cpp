// uninstall: the installed apps by size, or what one app would leave behind in the
// user's library. It only reads: the owner removes apps in the application.

#include "VantorCore/Compact/CompactOwnerTools.hpp"
#include "VantorCore/Compact/CompactValue.hpp"
#include "VantorCore/Relocation/Uninstall.hpp"
#include "VantorCore/Text/Joined.hpp"
#include "VantorCore/Text/SizeText.hpp"
#include "tavvan/Commands.hpp"
#include "tavvan/PrintLine.hpp"
#include "tavvan/SizeText.hpp"

namespace tavvan {

namespace {

// Passed separately to the search for apps and to the search for leftovers, so a run with a query
// can use it twice.
constexpr double timeout = 20;

// A leftover without a size is an app's sandbox, which is not measured.
std::string leftoverSize(const std::optional<std::int64_t>& bytes) {
    // The word is padded to ten characters because it stands in the size column.
    return bytes ? fixedWidthSize(bytes) : "   sandbox";
}

}  // namespace

// Reads the whole list of apps in both modes, since find and leftovers need it as well as the
// listing. Exit status 2 means that the query did not lead to one app.
int uninstallCommand(const CommandLine& line) {
    const std::vector<Uninstall::App> apps = Uninstall::installedApps(true, timeout);
    std::vector<std::string> words;
    const std::vector<std::string>& arguments = line.arguments();
    // Words with two dashes are dropped wherever they stand and the rest are joined, so a name
    // with blanks needs no quotes: "uninstall Some App --json" asks for "Some App".
    for (std::size_t i = 2; i < arguments.size(); ++i) {
        if (!arguments[i].starts_with("--")) words.push_back(arguments[i]);
    }
    const std::string query = Text::joined(words, " ");
    const bool json = line.hasFlag("--json");

    if (query.empty()) {
        if (json) {
            Compact::List list;
            for (const Uninstall::App& app : apps) list.push_back(Compact::installedApp(app));
            // JSON output is the list alone, without the closing hint, so it can be parsed whole;
            // no apps gives an empty list.
            printExact(Compact::json(list, true));
            return 0;
        }
        if (apps.empty()) printLine("No installed apps found.");
        for (const Uninstall::App& app : apps) {
            printLine(fixedWidthSize(app.bytes) + "  " + app.name + (app.running ? " (running)" : "") + "  " +
                      app.bundleID.value_or(""));
        }
        printLine("Nothing was removed. Remove an app in Tavrin Kelvane → Удаление.");
        return 0;
    }

    // No value means there is no app to go on with, and the command stops here instead of picking
    // one.
    const std::optional<Uninstall::App> app = Uninstall::find(query, apps);
    if (!app) {
        printLine("No single installed app matches \"" + query + "\"");
        return 2;
    }
    // Gets the full list of apps beside the chosen one, not just the app itself.
    const std::vector<Uninstall::Leftover> found = Uninstall::leftovers(*app, apps, true, timeout);
    if (json) {
        Compact::List list;
        for (const Uninstall::Leftover& l : found) list.push_back(Compact::leftover(l));
        // Unlike the plain list, this is an object with the keys app and leftovers; leftovers is
        // there even when nothing was found.
        printExact(Compact::json(Compact::Table{{"app", Compact::installedApp(*app)}, {"leftovers", list}}, true));
        return 0;
    }
    // An unknown version is left out, while an unknown size is shown as "? GB" so that the line
    // keeps its last part.
    printLine(app->name + (app->version ? " " + *app->version : std::string()) + "  " + app->path + "  " +
              (app->bytes ? Text::sizeText(*app->bytes) : std::string("? GB")));
    if (found.empty()) printLine("Nothing left behind.");
    for (const Uninstall::Leftover& l : found) {
        // A leftover found by name alone is marked, as the match is weaker than the others.
        printLine(leftoverSize(l.bytes) + "  " + l.path + (l.byName ? "  (matched by name, not preselected)" : ""));
    }
    printLine("Nothing was removed. Remove it in Tavrin Kelvane → Удаление (everything goes to the Trash).");
    return 0;
}

}  // namespace tavvan
