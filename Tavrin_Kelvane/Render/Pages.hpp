#pragma once
// The builders of the documentation pictures. A builder draws the page named `file` (and
// stages what it needs first); one builder serves every page of its group, and is called
// for them in the catalogue's order.

#include <string_view>

namespace Render {

class RenderRun;

enum class Outcome {
    drawn,     // the page was captured (whether the file could be written is the run's to see)
    skipped,   // the page's conditions did not hold on this machine
    notBuilt,  // this build has no view for the page
};

using Builder = Outcome (*)(RenderRun& run, std::string_view file);

Outcome popoverPages(RenderRun& run, std::string_view file);
Outcome netGuardPages(RenderRun& run, std::string_view file);
Outcome guardPages(RenderRun& run, std::string_view file);
Outcome movePages(RenderRun& run, std::string_view file);
Outcome queuePages(RenderRun& run, std::string_view file);
Outcome queueWhyPages(RenderRun& run, std::string_view file);
Outcome runnerPages(RenderRun& run, std::string_view file);
Outcome diskWatchPages(RenderRun& run, std::string_view file);
Outcome powerHistoryPages(RenderRun& run, std::string_view file);
Outcome windowPages(RenderRun& run, std::string_view file);
Outcome monitorPages(RenderRun& run, std::string_view file);
Outcome diskPages(RenderRun& run, std::string_view file);
Outcome updatesPages(RenderRun& run, std::string_view file);
Outcome terminalWindowPages(RenderRun& run, std::string_view file);
Outcome terminalSettingsPages(RenderRun& run, std::string_view file);
Outcome remotePages(RenderRun& run, std::string_view file);
Outcome fanPages(RenderRun& run, std::string_view file);

}  // namespace Render
