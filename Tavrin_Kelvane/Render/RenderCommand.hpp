#pragma once
// The documentation mode of the application: every picture of the catalogue drawn off
// screen into one folder, over a preview monitor of this machine and demonstration
// records, in a process of its own name that writes nothing in the owner's places.

#include <iosfwd>
#include <string>

namespace Render {

// What a run waited for on purpose (settle times and samples' sleeps, in seconds) and how
// many pictures it could not write.
struct RenderSummary {
    double waited = 0;
    int missing = 0;
};

// Runs the whole catalogue into `out` (made when missing) and answers the exit status:
// 0, or 1 when a picture whose conditions held could not be written ("render: cannot
// write N pictures into OUT" on `errors`). Called instead of the application's start.
int renderScreenshots(int argc, char** argv, const std::string& out, bool dark, std::ostream& errors,
                      RenderSummary* summary = nullptr);

}  // namespace Render
