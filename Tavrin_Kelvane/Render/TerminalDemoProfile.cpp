/*
 * Fills in a sample trigger on its own copy, so the caller's profile stays unchanged.
 */
#include "Tavrin_Kelvane/Render/TerminalDemoProfile.hpp"

#include "Platform/Random.hpp"

namespace Render {

TerminalProfile withDemoTrigger(TerminalProfile profile) {
    if (profile.triggers.empty()) profile.triggers = {{Random::uuid(), "error|failed", "notify", "", true}};
    return profile;
}

}  // namespace Render
