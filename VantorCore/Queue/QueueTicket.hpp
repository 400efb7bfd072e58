#pragma once
// One heavy job of the shared queue, waiting for its turn or holding it. Every process
// that works on the queue decodes its own copy from queue.json.

#include "Platform/Clock.hpp"
#include "VantorCore/Json/JsonCoding.hpp"
#include "VantorCore/Queue/JobLoad.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// How far a job sent to a paired machine has come.
enum class RemoteState {
    sending,    // "sending"
    running,    // "running"
    lost,       // "lost"
    returning,  // "returning"
};

std::string_view rawValue(RemoteState state);
// Exactly the four raw values; anything else is absent.
std::optional<RemoteState> remoteStateFrom(std::string_view raw);
void jsonEncode(Json::Writer& w, const RemoteState& state);
// Throws JsonError on any other text.
void jsonDecode(const Json::Value& v, RemoteState& state);

struct QueueTicket {
    enum class State {
        waiting,  // "waiting"
        running,  // "running"
    };

    std::string id;                       // upper-case UUID, made with the ticket
    std::int32_t holder = 0;              // the ticket lives only while this process lives
    std::optional<std::int32_t> agent;    // the AI agent the job runs for, when known
    std::string label;                    // chosen by the agent, e.g. "build"
    std::string folder;                   // the job's working folder; may be empty
    State state = State::waiting;
    Date created{};
    std::optional<Date> started;
    std::optional<Date> leaseUntil;       // a running ticket past this counts as gone
    bool forced = false;                  // the owner asked to run it now
    bool cancelled = false;               // the owner removed it
    Date seen{};                          // the holder last showed it is still there
    std::optional<bool> runsCommand;
    std::optional<std::int64_t> silentSeconds;
    std::optional<std::int64_t> limitSeconds;
    std::optional<double> rank;           // manual position key, set by the owner's moves
    std::optional<bool> remoteOK;         // may run on a paired machine
    std::optional<std::vector<std::string>> needs;  // e.g. "simulator"
    std::optional<std::string> runner;    // the paired machine the job was sent to
    std::optional<std::string> runnerName;
    std::optional<RemoteState> remoteState;
    std::optional<std::int64_t> attempts;  // times the job was sent to a paired machine
    std::optional<std::string> guest;      // the guest marker of a job run here for a paired machine
    std::optional<bool> preferRemote;
    std::optional<std::string> remotePaused;  // why the paired machine paused the job
    std::optional<std::string> waitReason;    // a WaitReason value
    std::optional<std::int64_t> waitCount;    // the count that goes with waitReason
    std::optional<std::vector<std::string>> waitReasons;  // every reason met, first met first
    std::optional<bool> loadSeen;             // the job's start has shown in the load
    std::optional<JobLoad> startLoad;
    std::optional<JobLoad> peakLoad;          // the reading with the highest cpu while running
    // The start ticks of `holder` when it took the ticket, so a process that later gets
    // the same pid is not taken for the holder. Absent in tickets of older writers.
    std::optional<std::uint64_t> holderStart;

    QueueTicket() = default;
    // Every field but rank, preferRemote, remotePaused, waitReason, waitCount,
    // waitReasons, loadSeen, startLoad, peakLoad and holderStart, which start absent.
    QueueTicket(std::string id, std::int32_t holder, std::optional<std::int32_t> agent, std::string label,
                std::string folder, State state, Date created, std::optional<Date> started,
                std::optional<Date> leaseUntil, bool forced, bool cancelled, Date seen,
                std::optional<bool> runsCommand, std::optional<std::int64_t> silentSeconds,
                std::optional<std::int64_t> limitSeconds, std::optional<bool> remoteOK,
                std::optional<std::vector<std::string>> needs, std::optional<std::string> runner,
                std::optional<std::string> runnerName, std::optional<RemoteState> remoteState,
                std::optional<std::int64_t> attempts, std::optional<std::string> guest);

    bool operator==(const QueueTicket&) const = default;

    // The last component of `folder` (a trailing slash ignored); empty for no folder.
    std::string project() const;
    // `needs` holds exactly "simulator".
    bool needsSimulator() const;
    // The position key among waiting tickets: `rank`, else `created` in seconds since 1970.
    double order() const;
    // `silentSeconds` in whole minutes, truncated toward zero.
    std::optional<std::int64_t> silentMinutes() const;

    // Exactly the two raw values; anything else is absent.
    static std::optional<State> stateFrom(std::string_view raw);

    friend void jsonEncode(Json::Writer& w, const State& state);
    // Throws JsonError on any other text.
    friend void jsonDecode(const Json::Value& v, State& state);

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("id", self.id)("holder", self.holder)("agent", self.agent)("label", self.label)("folder", self.folder)(
            "state", self.state)("created", self.created)("started", self.started)("leaseUntil", self.leaseUntil)(
            "forced", self.forced)("cancelled", self.cancelled)("seen", self.seen)("runsCommand", self.runsCommand)(
            "silentSeconds", self.silentSeconds)("limitSeconds", self.limitSeconds)("rank", self.rank)(
            "remoteOK", self.remoteOK)("needs", self.needs)("runner", self.runner)("runnerName", self.runnerName)(
            "remoteState", self.remoteState)("attempts", self.attempts)("guest", self.guest)(
            "preferRemote", self.preferRemote)("remotePaused", self.remotePaused)("waitReason", self.waitReason)(
            "waitCount", self.waitCount)("waitReasons", self.waitReasons)("loadSeen", self.loadSeen)(
            "startLoad", self.startLoad)("peakLoad", self.peakLoad)("holderStart", self.holderStart);
    }
};

std::string_view rawValue(QueueTicket::State state);

inline bool isWaiting(const QueueTicket& ticket) { return ticket.state == QueueTicket::State::waiting; }
inline bool isRunning(const QueueTicket& ticket) { return ticket.state == QueueTicket::State::running; }

// The last component of a folder path, a trailing slash ignored; empty for an empty path.
std::string projectOfFolder(std::string_view folder);
