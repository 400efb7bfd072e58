#pragma once
// The action-log line of each overload-guard event, as the application writes it.

#include "Platform/Clock.hpp"
#include "VantorCore/Guard/GuardStep.hpp"
#include "VantorCore/Store/Action.hpp"

#include <string>

namespace GuardEventLog {

// The line for `event`, dated `now`, by `actor` ("vantor" for the per-sample step,
// "owner" for a resume from the menu, "quillo" for one a companion asked for).
VantorStore::Action line(const OverloadGuard::Event& event, const std::string& actor, Date now);

}  // namespace GuardEventLog
