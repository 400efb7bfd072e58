#pragma once
// The owner's configuration of what counts as AI on this machine: which command-line
// programs are agents, which interpreter arguments betray an agent, which desktop apps
// are AI apps, which apps are never proposed for quitting and where projects live.
// It is `config.json` in the data directory, written by hand; a file that is missing or
// wrong in any way gives the built-in configuration whole, never a merge of the two.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct VantorConfig {
    // Process names of agent command-line programs, compared exactly.
    std::vector<std::string> agentCommands;
    // Substrings that mark an agent in the arguments of an interpreter process.
    std::vector<std::string> agentArgumentMarkers;
    // Names of AI desktop apps, compared lower-cased with an app bundle's name.
    std::vector<std::string> aiApps;
    // Bundle identifiers that the load assessment never proposes to quit.
    std::vector<std::string> neverSuggest;
    // Folders the disk cleanup searches for projects ("~" leads for the home folder);
    // absent means the cleanup's own list.
    std::optional<std::vector<std::string>> projectRoots;

    // The built-in configuration.
    static const VantorConfig& defaults();

    // `config.json` of the data directory, read anew on every call; the built-in
    // configuration when the file is missing, unreadable, not JSON, or lacks one of the
    // four lists or has any member of the wrong type. Never fails.
    static VantorConfig load();
    // The same for `config.json` in `directory`.
    static VantorConfig load(const std::filesystem::path& directory);

    friend bool operator==(const VantorConfig&, const VantorConfig&) = default;

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("agentCommands", self.agentCommands)("agentArgumentMarkers", self.agentArgumentMarkers)(
            "aiApps", self.aiApps)("neverSuggest", self.neverSuggest)("projectRoots", self.projectRoots);
    }
};
