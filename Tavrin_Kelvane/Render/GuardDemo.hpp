#pragma once
// The overload guard the popover's guard line pictures: slowing four processes and
// holding one paused build tree of 5.6 GB since `now`.

#include "Platform/Clock.hpp"
#include "VantorCore/Guard/OverloadGuard.hpp"

namespace Render {

OverloadGuard demoOverloadGuard(Date now);

}  // namespace Render
