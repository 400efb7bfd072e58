// disk: the sizes of the regenerable developer caches. It only reads.

#include "VantorCore/Actions/DiskReport.hpp"
#include "tavvan/Commands.hpp"
#include "tavvan/PrintLine.hpp"
#include "tavvan/SizeText.hpp"

namespace tavvan {

int diskCommand(const CommandLine&) {
    for (const DiskReport::Entry& entry : DiskReport::measure(20.0))
        printLine(fixedWidthSize(entry.bytes) + "  " + entry.path + "  — " + entry.note);
    return 0;
}

}  // namespace tavvan
