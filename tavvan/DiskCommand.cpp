// disk: the sizes of the regenerable developer caches. It only reads.

#include "VantorCore/Actions/DiskReport.hpp"
#include "tavvan/Commands.hpp"
#include "tavvan/PrintLine.hpp"
#include "tavvan/SizeText.hpp"

namespace tavvan {

int diskCommand(const CommandLine&) {
    const std::vector<DiskReport::Entry> entries = DiskReport::measure(20.0);
    if (entries.empty()) printLine("No developer caches found.");
    for (const DiskReport::Entry& entry : entries)
        printLine(fixedWidthSize(entry.bytes) + "  " + entry.path + "  — " + entry.note);
    return 0;
}

}  // namespace tavvan
