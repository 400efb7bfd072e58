#pragma once
// The profile the full profile picture shows: the owner's own, and when it has no output
// trigger, one to show what a trigger looks like.

#include "Tavrin_Kelvane/Terminals/TerminalProfile.hpp"

namespace Render {

// `profile` as it is when it has triggers; else with the one trigger that notifies on
// "error|failed".
TerminalProfile withDemoTrigger(TerminalProfile profile);

}  // namespace Render
