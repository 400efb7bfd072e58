#pragma once
// The lending machines this machine may send queued jobs to, with the switch for it, kept
// as "runners-config.json" in the remote folder (pretty, keys sorted, 0600).

#include "TermCore/Runners/RunnerTarget.hpp"

#include <filesystem>
#include <vector>

struct RunnersConfig {
    bool enabled = false;
    std::vector<RunnerTarget> runners;  // in the owner's order

    bool operator==(const RunnersConfig&) const = default;

    // Switched on with at least one machine.
    bool active() const { return enabled && !runners.empty(); }

    // The stored configuration; switched off and empty when the file is missing, is not
    // this user's private file or does not decode (every key is required). Never throws.
    static RunnersConfig load();
    // The same from the remote folder at `folder`.
    static RunnersConfig load(const std::filesystem::path& folder);
    // Replaces the file; best effort.
    void save() const;

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("enabled", self.enabled)("runners", self.runners);
    }
};
