#pragma once
// The popover's own settings ("menuPage", "meterStyle", "appSort") as they were when the
// run began, stored back once the pages that follow them are drawn.

namespace Render {

class RenderRun;

// Each key gets its value from the run's start again, or goes when it had none.
void putBackPopoverKeys(RenderRun& run);

}  // namespace Render
