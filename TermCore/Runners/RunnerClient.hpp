#pragma once
// The sending side's link to one lending machine: found at its configured address or on
// the local network by its identifier, reached directly over TCP (never through the relay)
// with a secure channel in the initiator's role, and asked for offers. All link state lives
// on the client's own link queue, on which the channel reports too; callers wait on it, so
// no call may come from that queue.

#include "Platform/Crypto.hpp"
#include "Platform/Discovery.hpp"
#include "TermCore/Runners/RunnerJob.hpp"
#include "TermCore/Runners/RunnerOffering.hpp"
#include "TermCore/Runners/RunnerTarget.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>
#include <memory>
#include <optional>
#include <string>

namespace Remote {
class SecureChannel;
}

struct RunnerEndpoint {
    std::string host;
    std::uint16_t port = 0;

    bool operator==(const RunnerEndpoint&) const = default;

    // "HOST:PORT" or "[V6]:PORT" with a port from 1 to 65535; nothing otherwise.
    static std::optional<RunnerEndpoint> parse(const std::string& text);
};

class RunnerClient : public RunnerOffering {
public:
    // Seconds.
    struct Timing {
        double lease = 15;
        double reattach = 60;
        double find = 5;
        double connect = 10;
        double answer = 30;
        double cancelWait = 2;
        double retry = 2;
        double runnerLease = 60;
        double answerGrace = 30;
    };

    // `endpoint` absent: the target's address when it has one, else every new link looks
    // for the machine in `discovery` (Avahi on the system bus when none is given).
    RunnerClient(RunnerTarget target, Crypto::X25519Key staticKey, std::optional<RunnerEndpoint> endpoint,
                 std::string name, std::shared_ptr<Discovery::Registry> discovery = nullptr);
    ~RunnerClient() override;
    RunnerClient(const RunnerClient&) = delete;
    RunnerClient& operator=(const RunnerClient&) = delete;

    const RunnerTarget& target() const;

    std::optional<RunnerOfferReply> offer(double timeout) override;
    void close() override;
    // The last link or offer failure.
    std::optional<std::string> lastError() const;

    // The open channel, or a new one; nothing with `lastError` set when none could be made.
    std::shared_ptr<Remote::SecureChannel> connect();

    // Runs one job on the lending machine and waits for its result: sends the snapshot's
    // manifest of `files` under `root`, the files the machine asks for, then follows the
    // job (output, pauses, artefacts placed under `results`, a dropped link taken up again)
    // until it ends. One run at a time: a second gets "another job runs on this link".
    RunnerJobResult run(const RunnerRequest& request, const std::filesystem::path& root,
                        const std::vector<std::string>& files, const std::filesystem::path& results,
                        RunnerJobHandlers handlers);
    // Asks the running job to stop; returns at once.
    void cancel();
    // How many paths the lending machine asked for in the current job.
    std::int64_t sentCount() const;

    // The refusal of an artefact announcement, or nothing when it may be received.
    static std::optional<std::string> checkArtifact(const RunnerJobFile& file, const std::vector<std::string>& asked,
                                                    std::int64_t otherBytes, std::int64_t limit);

    struct Core;

private:
    static std::shared_ptr<Core> makeCore(RunnerTarget target, Crypto::X25519Key staticKey,
                                          std::optional<RunnerEndpoint> endpoint, std::string name,
                                          std::shared_ptr<Discovery::Registry> discovery);
    std::shared_ptr<Core> core_;

public:
    // Settings; change them before a run.
    Timing& timing;
    std::int64_t& maxArtifactBytes;            // all artefact bytes of one job: 200,000,000
    std::function<void()>& beforeReattach;     // once when a reattach begins
    bool& announcesPaces;                      // job.start says the sender follows pauses
    std::function<void()>& beforeSent;         // after the last file, before job.sent
};
