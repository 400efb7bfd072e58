// clean: what the cleanup could remove now, and removing named items when the owner runs
// it in a terminal of their own. Under an AI agent it refuses to remove anything.

#include "Platform/TreeRemover.hpp"
#include "VantorCore/Compact/CompactOwnerTools.hpp"
#include "VantorCore/Disk/CleanupPreview.hpp"
#include "VantorCore/Disk/CleanupRun.hpp"
#include "VantorCore/Snapshot/Sampler.hpp"
#include "VantorCore/Store/RequestFolders.hpp"
#include "VantorCore/Text/SizeText.hpp"
#include "tavvan/Commands.hpp"
#include "tavvan/PrintLine.hpp"
#include "tavvan/SizeText.hpp"

namespace tavvan {

namespace {

constexpr double previewTimeout = 20;

// Builds one row of the text preview. The title, removal kind and after-text come on every row,
// while the two markers appear only when they apply: an item that is not recommended is marked as
// not preselected, and a skipped one ends with its reason in brackets.
std::string itemLine(const Cleanup::Item& item) {
    std::string line = fixedWidthSize(item.bytes) + "  " + item.id;
    if (!item.recommended) line += " (not preselected)";
    line += "  — " + item.title + "; " + std::string(Cleanup::rawValue(item.removal)) + ": " + item.after;
    if (item.skipped) line += "  [skipped: " + *item.skipped + "]";
    return line;
}

int preview(const CommandLine& line) {
    // Read once, so the search below and the closing note about unsearched folders rest on the
    // same answer.
    const bool userFolders = VantorStore::scanUserFolders();
    const std::vector<Cleanup::Item> items = Cleanup::preview(VantorConfig::load(), previewTimeout, userFolders);
    // Returns before any text is printed, so standard output holds JSON alone: no total and no
    // note about folders. An empty list still goes through the encoder.
    if (line.hasFlag("--json")) {
        Compact::List listed;
        for (const Cleanup::Item& item : items) listed.emplace_back(Compact::cleanupItem(item));
        printExact(Compact::json(listed, true));
        return 0;
    }
    std::int64_t total = 0;
    if (items.empty()) printLine("Nothing to clean up.");
    for (const Cleanup::Item& item : items) {
        printLine(itemLine(item));
        // An item counts only when it is recommended, not skipped and of known size. With a
        // recommended 2 GB item, a recommended one of unknown size and a 5 GB one that is not
        // preselected, the total is 2 GB.
        if (item.recommended && !item.skipped && item.bytes) total += *item.bytes;
    }
    printLine("Recommended total: " + Text::sizeText(total) +
              ". Nothing was removed; to remove: tavvan clean --run ID...");
    if (!userFolders)
        printLine("Desktop, Documents and Downloads are not searched; allow it in Tavrin Kelvane → Очистка.");
    return 0;
}

int runItems(const CommandLine& line) {
    // Checked before the ids are even read, so under an agent the answer is this refusal with
    // status 1, whatever was named.
    if (Session::myAgent()) {
        printLine("Refused: tavvan clean --run removes files and runs only from the owner's own Terminal. An AI asks the "
                  "owner through the MCP tool suggest_cleanup (the owner confirms in the Tavrin Kelvane panel).");
        return 1;
    }
    std::vector<std::string> ids;
    const std::vector<std::string>& arguments = line.arguments();
    // Starts past the program and the command word, and drops every word that begins with "--".
    // `tavvan clean --run a b` therefore yields a and b, and so does `tavvan clean a --run b`.
    for (std::size_t i = 2; i < arguments.size(); ++i)
        if (!arguments[i].starts_with("--")) ids.push_back(arguments[i]);
    if (ids.empty()) {
        printLine("Name the items: tavvan clean --run ID... (ids from tavvan clean)");
        return 2;
    }
    const Cleanup::Result result = Cleanup::run(ids, "owner", "tavvan clean", VantorConfig::load(), true, false);
    for (const std::string& id : result.cleaned) printLine("cleaned  " + id);
    for (const auto& [id, why] : result.skipped) printLine("skipped  " + id + ": " + why);
    for (const std::string& point : result.leftAlone)
        printLine("kept     " + point + ": " + std::string(TreeRemover::mountPointLeft));
    for (const std::string& error : result.errors) printLine("error    " + error);
    printLine("Freed " + Text::sizeText(result.freedBytes));
    // Only errors make the run fail. Items skipped or mount points kept are reported above but
    // leave the status at 0.
    return result.errors.empty() ? 0 : 1;
}

}  // namespace

int cleanCommand(const CommandLine& line) { return line.hasFlag("--run") ? runItems(line) : preview(line); }

}  // namespace tavvan
