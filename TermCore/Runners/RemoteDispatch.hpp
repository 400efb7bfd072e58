#pragma once
// Sends one queued job of the command-line tool to a lending machine and brings its results
// back: describes the git work copy (the files to send, a key for the copy, the command as
// one shell line run in the right subfolder, the artefacts), runs it through a runner
// client under a deadline of its own that moves with the machine's pauses, and says
// whether the ticket is finished with an exit status or runs on this machine after all.

#include "Platform/Clock.hpp"
#include "TermCore/Runners/RunnerClient.hpp"
#include "VantorCore/Queue/QueueTicket.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct RemoteDispatchResult {
    enum class Kind { finished, requeue, stayLocal };
    Kind kind = Kind::stayLocal;
    std::int32_t status = 0;  // finished
    bool timedOut = false;    // finished
    std::string text;         // requeue (already logged) and stayLocal (not logged)

    bool operator==(const RemoteDispatchResult&) const = default;

    static RemoteDispatchResult finished(std::int32_t status, bool timedOut) { return {Kind::finished, status, timedOut, {}}; }
    static RemoteDispatchResult requeue(std::string text) { return {Kind::requeue, 0, false, std::move(text)}; }
    static RemoteDispatchResult stayLocal(std::string text) { return {Kind::stayLocal, 0, false, std::move(text)}; }
};

class RemoteDispatch {
public:
    struct Job {
        std::string id;  // the ticket's id, the remote job's and its results folder's name
        std::string label;
        std::vector<std::string> command;
        std::string cwd;
        double limit = 7200;
        std::vector<std::string> artifacts;  // absolute, or relative to cwd
    };

    struct Prepared {
        std::filesystem::path root;
        std::vector<std::string> files;
        std::int64_t bytes = 0;
        std::string repoKey;  // 16 lower-case hexadecimal digits
        std::string shellLine;
        std::vector<std::string> artifacts;  // relative to root
        // Listed files that never travel (secrets, a top "build", never-sent folders,
        // links leading out of the copy), in the listed order.
        std::vector<std::string> leftOut;
    };

    // Why a job is not sent.
    struct Refusal {
        std::string reason;
    };

    // Results folders older than this many seconds are removed.
    static constexpr double keepResults = 604800;

    // `client` absent: one for `runner` with this machine's viewer key and name.
    explicit RemoteDispatch(RunnerTarget runner, std::shared_ptr<RunnerClient> client = nullptr,
                            std::optional<std::filesystem::path> resultsRoot = std::nullopt);

    // The data directory's RemoteResults when TAVVAN_STORE_DIR is set at all, else
    // $XDG_CACHE_HOME/TavrinVantor/RemoteResults. Creates nothing.
    static std::filesystem::path defaultResultsRoot();

    RemoteDispatchResult run(const Job& job);
    std::variant<Prepared, Refusal> prepare(const Job& job) const;
    void cancel();
    // Removes results folders (not links, not hidden, not kept) older than `keepResults`.
    static std::vector<std::string> pruneResults(const std::filesystem::path& root, Date now,
                                                 const std::set<std::string>& keep);

    // One line for a shell: one word as it is, more each quoted and joined.
    static std::string shellLine(const std::vector<std::string>& command, const std::string& folder);
    static std::string quoted(const std::string& word);
    // "left out of the copy: N files (A, B, C and K more)"; empty when nothing was.
    static std::string leftOutLine(const std::vector<std::string>& leftOut);

    const RunnerTarget& runner() const { return runner_; }
    RunnerClient& client() { return *client_; }

    std::filesystem::path resultsRoot;
    std::function<void(std::string_view)> out;
    std::function<void(std::string_view)> err;
    std::function<void(const std::string&)> log;
    std::function<void(const std::string&, RemoteState)> setState;
    std::function<void(const std::string&, const std::optional<std::string>&)> setPaused;
    double safetyMargin = 120;
    std::function<std::string()> macID;

    // What the client's result means for the ticket; lines go to `log`.
    RemoteDispatchResult mapResult(const RunnerJobResult& result, const std::filesystem::path& results,
                                   const RunnerRequest& request, bool timedOut) const;

private:

    RunnerTarget runner_;
    std::shared_ptr<RunnerClient> client_;
};
