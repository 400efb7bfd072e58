// move: what could move to an external disk, the disks that could take it and what was
// moved before. Nothing is moved here: the owner moves folders in the application.

#include "VantorCore/Compact/CompactOwnerTools.hpp"
#include "tavvan/Commands.hpp"
#include "tavvan/PrintLine.hpp"

#include <cstdio>

namespace tavvan {

namespace {

const Compact::List& listAt(const Compact::Table& table, std::string_view key) {
    static const Compact::List none;
    auto found = table.find(key);
    return found != table.end() && found->second.kind() == Compact::Value::Kind::list ? found->second.list() : none;
}

std::string text(const Compact::Table& table, std::string_view key) {
    auto found = table.find(key);
    return found == table.end() ? std::string() : found->second.text();
}

// A number as the preview holds it: one place at most, a whole number without a point.
std::string number(const Compact::Table& table, std::string_view key) {
    auto found = table.find(key);
    return found == table.end() ? "0" : Compact::json(found->second);
}

}  // namespace

int moveCommand(const CommandLine& line) {
    const Compact::Table preview = Compact::movePreview();
    if (line.hasFlag("--json")) {
        printExact(Compact::json(preview));
        return 0;
    }
    for (const Compact::Value& item : listAt(preview, "items")) {
        const Compact::Table& t = item.table();
        auto gb = t.find("gb");
        char size[32];
        std::snprintf(size, sizeof size, "%7.1f GB", gb == t.end() ? 0.0 : gb->second.decimal());
        const std::string blocked = text(t, "blocked");
        printLine(std::string(size) + "  " + text(t, "id") + "  — " +
                  (blocked.empty() ? text(t, "without_disk") : "blocked: " + blocked));
    }
    for (const Compact::Value& disk : listAt(preview, "disks")) {
        const Compact::Table& t = disk.table();
        std::string lineText = "disk: " + text(t, "name") + " (" + text(t, "format") + ", " + number(t, "free_gb") + " GB free)";
        if (!text(t, "cannot_use").empty()) lineText += " — cannot use: " + text(t, "cannot_use");
        printLine(lineText);
    }
    for (const Compact::Value& moved : listAt(preview, "moved")) {
        const Compact::Table& t = moved.table();
        std::string lineText = "moved: " + text(t, "title") + " → " + text(t, "disk") + " (" + number(t, "gb") + " GB)";
        auto connected = t.find("disk_connected");
        if (connected != t.end() && !connected->second.boolean()) lineText += " — disk not connected";
        printLine(lineText);
    }
    printLine("Nothing was moved; moving happens in Tavrin Kelvane → Services → Перенести на внешний диск.");
    return 0;
}

}  // namespace tavvan
