#pragma once
// The owner's action requests from paired devices that the session host carries out on
// this machine: installing the product's update, quitting an app, uninstalling one,
// opening TestFlight, the queue page and the app-updates page. Each blocks its caller until it is done
// and answers in English, Russian and Hebrew; none throws.

#include "Platform/HttpRequest.hpp"
#include "RemoteCore/Wire/RemoteAI.hpp"
#include "RemoteCore/Wire/RemoteActions.hpp"
#include "RemoteCore/Wire/RemoteStatus.hpp"
#include "RemoteCore/Wire/RemoteQueue.hpp"
#include "VantorCore/Queue/JobQueue.hpp"
#include "VantorCore/Queue/QueueTicket.hpp"
#include "VantorCore/Quillo/QuilloWire.hpp"
#include "VantorCore/Quota/AIQuota.hpp"
#include "VantorCore/Relocation/Uninstall.hpp"
#include "VantorCore/Simulators/SimHealth.hpp"
#include "VantorCore/Updates/RemoteUpdates.hpp"
#include "VantorCore/Updates/SelfUpdate.hpp"
#include "tavvan/RemoteHostParts.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace RemoteServices {

// An answer in the three languages, with neither a bundle path nor the ignored flag.
RemoteResult result(bool ok, std::string english, std::string russian, std::string hebrew);

// Where the product's update is looked for and fetched from; the defaults are this
// system's.
struct UpdateSource {
    std::vector<std::string> roots = SelfUpdate::defaultRoots();
    SelfUpdate::Settings settings = SelfUpdate::Settings::builtIn();
    SelfUpdate::Fetch fetch;  // empty: one plain GET of the feed
    HttpRequest::Options http;
    double quitPatience = 15;  // seconds a running copy is given to quit
};

// Installs the product's newer release over the installed copy at `appPath` (else the
// one under the roots), quitting this user's running copies of it first (never this
// process). `via` names who asked in the action log. One install at a time: a second
// request waits for the first and then finds the product up to date.
RemoteResult installUpdate(const std::optional<std::string>& appPath, const std::string& via,
                           const UpdateSource& source = {});

// Asks an app to quit, or kills it with the processes left of it when forced.
RemoteResult quitApp(const RemoteQuit& request);

// Where apps are uninstalled from; the defaults are this user's.
struct UninstallPlaces {
    std::string home = Uninstall::home();
    std::vector<std::string> roots = Uninstall::roots();
    Uninstall::Sources sources;
};

// Moves an installed app and the leftovers that surely are its own to the trash.
RemoteResult uninstall(const std::string& path, bool quitFirst, const UninstallPlaces& places = {});

// A byte count as a short size text ("286 MB", in Russian "286 МБ"; 1 KB at the least).
std::string sizeText(std::int64_t bytes, bool russian);

// No app here comes from TestFlight: the answer says so without opening anything.
RemoteResult openTestFlight(const std::string& path);

// The last 40 lines of the action log, newest first, without their pids.
std::vector<RemoteAction> actionHistory();

// The queue page: the jobs shown in the queue, the last 30 that ended, whether the
// simulator service is down, the simulators, the host's quota rows and the scripts' progress.
RemoteQueue queuePage(const HostParts& host = {});
// One ticket as the page shows it; `health` tells whether it waits for the simulators.
RemoteQueueJob queueJob(const QueueTicket& ticket, const std::optional<SimHealth>& health, Date now);

// Stops a running job, or starts a waiting one now or removes it (`now` false).
RemoteResult queueAction(const RemoteQueueAction& request);
// The move a device names ("first", "up", "down", "last"); nothing for any other text.
std::optional<JobQueue::Move> moveNamed(const std::string& to);
RemoteResult queueMove(const std::string& id, JobQueue::Move move);
// Shuts the ledger's simulator down; a request that was not read is refused.
RemoteResult shutDownSimulator(const std::optional<RemoteSimulatorShutdown>& request);

// Outside terminals (tmux panes): the list, a pane's visible text, and a line typed into
// it (logged as "terminal_input" whether it went or not).
std::vector<ExternalSession> externalSessions();
RemoteResult readExternal(const std::string& session);
RemoteResult sendExternal(const std::string& session, const std::string& text);

// The multiplexer's terminals in their order; empty without a source.
std::vector<QuilloTerminal> quilloTerminals(const HostParts& host);
// Whether the multiplexer's client is here, and its agents.
QuilloAgentList quilloAgents(const HostParts& host);
// Ends a terminal this system started: the terminals left, or the error text.
std::variant<std::vector<QuilloTerminal>, std::string> killQuillo(const std::string& address, const HostParts& host);

// The pending suggestion shown as the quit proposal at `now`: the first under 900 s old.
std::optional<RemoteProposal> currentProposal(Date now);
// The live AI sessions, the proposal, the quota rows and the number of jobs shown.
RemoteAI aiPage(const HostParts& host);
// Hands the owner's answer to one app of the proposal to the running application.
RemoteResult answerProposal(const RemoteProposalAnswer& answer);

// The provider whose tightest window has the least left; the one read first on a tie.
struct TightestQuota {
    std::string name;
    std::int64_t left = 0;
};
std::optional<TightestQuota> tightestQuota(const AIQuota& quota, Date now);
// The status page with the connector, the live AI sessions, the tightest quota and
// whether a proposal waits.
RemoteStatus statusPage(const HostParts& host);

// Which installed apps have updates, checked now.
RemoteUpdates updatesPage();

}  // namespace RemoteServices
