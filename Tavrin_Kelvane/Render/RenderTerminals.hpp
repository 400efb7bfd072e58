#pragma once
// The terminal windows' profiles and client for the terminal pictures: the owner's
// profiles as the run's copy of the settings holds them, and a client that never reaches
// a session host (no program to start one, a socket no host listens on), asks nothing
// modally and posts no notice. Made once for the terminal pages, dropped after them.

#include "Tavrin_Kelvane/Terminals/TerminalProfiles.hpp"
#include "Tavrin_Kelvane/Terminals/Terminals.hpp"

#include <memory>

namespace Render {

class RenderRun;

class RenderTerminals {
public:
    explicit RenderTerminals(RenderRun& run);
    ~RenderTerminals();
    RenderTerminals(const RenderTerminals&) = delete;
    RenderTerminals& operator=(const RenderTerminals&) = delete;

    TerminalProfiles& profiles() { return *profiles_; }
    Terminals& terminals() { return *terminals_; }

private:
    std::unique_ptr<TerminalProfiles> profiles_;
    std::unique_ptr<Terminals> terminals_;
};

// The run's one, made on first use.
RenderTerminals& renderTerminals(RenderRun& run);
// Frees it (its windows first); the next use makes a new one.
void dropRenderTerminals(RenderRun& run);

}  // namespace Render
