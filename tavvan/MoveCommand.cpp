// move: what could move to an external disk, the disks that could take it and what was
// moved before. Nothing is moved here: the owner moves folders in the application.

#include "VantorCore/Compact/CompactOwnerTools.hpp"
#include "VantorCore/Text/SizeText.hpp"
#include "tavvan/Commands.hpp"
#include "tavvan/PrintLine.hpp"
#include "tavvan/SizeText.hpp"

namespace tavvan {

int moveCommand(const CommandLine& line) {
    const Compact::MoveFacts facts = Compact::moveFacts();
    if (line.hasFlag("--json")) {
        printExact(Compact::json(Compact::movePreview(facts)));
        return 0;
    }
    if (facts.candidates.empty()) printLine("No folders to move.");
    for (const Relocation::Candidate& c : facts.candidates) {
        printLine(fixedWidthSize(c.bytes) + "  " + c.id + "  — " +
                  (c.blocked && !c.blocked->empty() ? "blocked: " + *c.blocked : Compact::withoutDisk(c)));
    }
    for (const Relocation::Disk& d : facts.disks) {
        std::string text = "disk: " + d.name + " (" + d.format + ", " + Text::sizeText(d.freeBytes) + " free)";
        if (d.problem && !d.problem->empty()) text += " — cannot use: " + *d.problem;
        printLine(text);
    }
    for (const Relocation::Record& r : facts.moved) {
        std::string text = "moved: " + r.title + " → " + r.volumeName + " (" + Text::sizeText(r.bytes) + ")";
        if (facts.unplugged.count(r.id)) text += " — disk not connected";
        printLine(text);
    }
    printLine("Nothing was moved; moving happens in Tavrin Kelvane → Внешний диск.");
    return 0;
}

}  // namespace tavvan
