#pragma once
// Sorts the processes of one process table into the five process categories and, for
// the work an agent started, names the agent and tells whether it has been orphaned.
// Built once from a configuration and a table, then asked about single readings.

#include "Platform/AppRoots.hpp"
#include "Platform/ProcFs.hpp"
#include "VantorCore/Config/VantorConfig.hpp"
#include "VantorCore/Readings/ProcessCategory.hpp"
#include "VantorCore/Readings/ProcessReading.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include <unistd.h>

namespace AppRoots {
class ProcessApps;
}

// What one classification answers; `orphaned` is only ever true with an agent pid.
struct Classification {
    ProcessCategory category = ProcessCategory::system;
    std::optional<std::int32_t> agentPid;
    bool orphaned = false;

    Classification() = default;
    Classification(ProcessCategory category_, std::optional<std::int32_t> agentPid_ = std::nullopt,
                   bool orphaned_ = false)
        : category(category_), agentPid(agentPid_), orphaned(orphaned_) {}

    friend bool operator==(const Classification&, const Classification&) = default;
};

struct Classifier {
    VantorConfig config;
    ProcessMap readings;
    // The user id of the classifying process.
    std::uint32_t me = 0;
    // The lowest pid an ancestor is looked at under: 2 where pid 1 is the machine's init,
    // 1 in another pid namespace, whose pid 1 may be an agent.
    std::int32_t lowestAncestor = 2;
    // The classifying process and its ancestors.
    std::unordered_set<std::int32_t> selfChain;
    // The nearest agent in the classifying process's own chain.
    std::optional<std::int32_t> myAgent;
    // Every reading that passes the agent-command test.
    std::unordered_set<std::int32_t> agents;
    // `agentCommands` exactly as configured.
    std::unordered_set<std::string> commands;
    // `aiApps` lower-cased.
    std::unordered_set<std::string> apps;
    // Every process in the trees of the live guest jobs.
    std::unordered_set<std::int32_t> guestTree;
    // The installed applications (Linux has no app bundles). Without it no process counts
    // as an application's; the sampler hands in the shared catalogue.
    std::shared_ptr<const AppRoots::Catalogue> catalogue;
    // When set, answers in place of `catalogue`, deciding each process once (the sampler
    // hands in the memory it keeps across its ticks). Not owned.
    AppRoots::ProcessApps* processApps = nullptr;

    // `self` is the pid of the classifying process (callers pass their own), `guests`
    // the root pids of the live guest jobs. `myUid` is the caller's user id;
    // `pidOneIsInit` whether pid 1 of the table is the machine's init.
    Classifier(VantorConfig config, ProcessMap readings, std::int32_t self, const std::set<std::int32_t>& guests,
               std::uint32_t myUid = ::getuid(), bool pidOneIsInit = ProcFs::pidOneIsMachinesInit(ProcFs::defaultRoot));

    // The category of one reading; `remembered` is the agent recorded for this process
    // in the lineage table, when there is one.
    Classification classify(const ProcessReading& reading, std::optional<std::int32_t> remembered = std::nullopt) const;

    // An agent command-line program, by its name or by the marker in an interpreter's
    // arguments.
    bool isAgentCLI(const ProcessReading& reading) const;
    // A process of an AI desktop app (or one an AI app is responsible for).
    bool isAIApp(const ProcessReading& reading) const;
    // The nearest agent among the reading's ancestors.
    std::optional<std::int32_t> agentAncestor(const ProcessReading& reading) const;

    // The app bundle the process belongs to, or nothing.
    static std::optional<std::string> owningBundle(const ProcessReading& reading, const ProcessMap& readings);

    // Seven lines that tell how the live process `pid` is classified and why, read from
    // the live process table with the stored configuration; "no such pid" when the
    // process is not in the table. `guests` are the root pids of the live guest jobs.
    static std::string explain(std::int32_t pid, const std::set<std::int32_t>& guests = {});
    // The same lines for `pid` from the table the classifier was built with.
    static std::string explain(std::int32_t pid, const Classifier& classifier);

    // Every process that runs from the simulator belongs to this app.
    static constexpr const char* simulatorApp = "/Applications/Xcode.app/Contents/Developer/Applications/Simulator.app";

private:
    bool namesAIApp(const std::string& path) const;
    // The installed application the process's own program belongs to, when there is a
    // catalogue.
    std::optional<AppRoots::App> installedApp(const ProcessReading& reading) const;
    bool reparented(const ProcessReading& reading) const;
};
