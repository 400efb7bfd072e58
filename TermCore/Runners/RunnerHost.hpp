#pragma once
// The lending side of jobs paired machines send: at most one guest job at a time, from
// its job.start through the receipt of its files into a work folder of its own, the
// command under this tool's `run`, its output kept and streamed, the lease and time limit
// watched, to its exit with the changed files and the artefacts asked for. The remote
// gateway hands it the runner messages and input bytes of direct links and every closed
// link; the session host starts it after the gateway and stops it at its own end.

#include "Platform/Clock.hpp"
#include "RemoteCore/HostProtocol/TermMessage.hpp"
#include "RemoteCore/LinkQueue.hpp"
#include "RemoteCore/SecureChannel.hpp"
#include "RemoteCore/Wire/RunnerRecords.hpp"
#include "TermCore/Runners/GuestLaunch.hpp"
#include "VantorCore/Lending/GuestPacer.hpp"
#include "VantorCore/Lending/LendRule.hpp"
#include "VantorCore/Queue/GuestJobs.hpp"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

struct GuestJobState;

class RunnerHost : public std::enable_shared_from_this<RunnerHost> {
public:
    // Intervals in seconds.
    struct Timing {
        double lease = 60;      // silence of the sending machine before its job is given up
        double check = 1;       // period of the supervision tick
        double drain = 3;       // the longest the end waits for the rest of the output
        double killGrace = 10;  // between the end signal and the kill
        double cleanup = 600;   // period of the work-folder sweep
        double capabilities = 600;  // how long a capability probe holds
        double giveBack = 5;    // between looks at the owner's use and the job's memory
    };

    // What the host asks of this machine; `system` gives the live answers.
    struct Seams {
        // The command line of a launch (by default this tool's `run`).
        std::function<GuestLaunch::Command(const GuestLaunch::Launch&)> launcher;
        // Whether the device with this static key (raw bytes) may send jobs here now.
        std::function<bool(const std::string& key)> permitted;
        // The paired device's name; "?" when unknown.
        std::function<std::string(const std::string& key)> deviceName;
        // Whether the device with this base64url key text is still allowed (the sweep).
        std::function<bool(const std::string& keyText)> hostAllowed;
        // This machine's readings for lending now: whether it is free, and the pacing of
        // a running job.
        std::function<LendInputs()> lendInputs;
        // Whether the owner is at this machine now (input, an unlocked screen): asked
        // between looks while a job runs unpaused; a look comes at once when it turned true.
        // Empty: never.
        std::function<bool()> ownerInputNow;
        // Whether a program outside these pids keeps the display awake; asked when the
        // readings found one, with the guest jobs' processes. Empty: the readings stand.
        std::function<bool(const std::set<std::int32_t>& guests)> otherDisplayAssertion;
        // The memory the processes of a guest job hold, in bytes.
        std::function<std::uint64_t(const std::vector<std::int32_t>& pids)> footprint;
        std::function<std::vector<std::string>()> capabilities;
        std::function<std::string()> machineName;
        std::function<std::int64_t()> guestCeilingMB;  // below 1: none
        // The monotonic clock that counts sleep, in seconds.
        std::function<double()> clock = Clock::bootSeconds;
        // The time of day, against which the stored simulator health is read.
        std::function<Date()> now = [] { return Clock::now(); };
        // Whether a guest job recorded by an earlier host still runs as that job (and not as
        // a process that took its pid since).
        std::function<bool(const GuestJob&)> isGuestProcess;
        // systemd-run when the user's service manager answers; empty: no scope.
        std::string scopeRunner;

        static Seams system(const std::string& tavvan);
    };

    static std::shared_ptr<RunnerHost> make(std::filesystem::path root, Seams seams);
    static std::shared_ptr<RunnerHost> make(std::filesystem::path root, Seams seams, Timing timing);
    ~RunnerHost();
    RunnerHost(const RunnerHost&) = delete;
    RunnerHost& operator=(const RunnerHost&) = delete;

    // Ends what a host stopped abruptly left running (its scopes killed), then sweeps the
    // work folders now and every `timing.cleanup`. Once.
    void start();
    // The session host is about to exit: a job receiving files ends `lost`, a running one
    // is ended (`owner`), waiting at most `wait` seconds for its own exit to go out.
    void stop(double wait);

    // A runner control message of a direct link, with the peer's static key (raw bytes).
    void handle(const Term::TermMessage& message, const std::shared_ptr<Remote::SecureChannel>& channel,
                const std::string& peerKey);
    // An input frame under a job stream identifier.
    void receiveBytes(const std::string& stream, std::string bytes, const std::string& peerKey);
    void linkClosed(const std::shared_ptr<Remote::SecureChannel>& channel);

    // For tests: runs `work` on the host's queue and waits for it.
    void sync(const std::function<void()>& work);

private:
    RunnerHost(std::filesystem::path root, Seams seams, Timing timing);

    void dispatch(const Term::TermMessage& m, const std::shared_ptr<Remote::SecureChannel>& channel, const std::string& key);
    void answerOffer(const std::shared_ptr<Remote::SecureChannel>& channel);
    std::vector<std::string> capabilities();
    void startJob(const RunnerJobStart& start, const std::shared_ptr<Remote::SecureChannel>& channel, const std::string& key);
    void takeFile(const RunnerJobFile& file, const std::shared_ptr<GuestJobState>& job);
    void takeBytes(std::string_view bytes, const std::shared_ptr<GuestJobState>& job);
    void allSent(const std::shared_ptr<GuestJobState>& job);
    void cancel(const std::shared_ptr<GuestJobState>& job);
    void attach(const RunnerJobAttach& a, const std::shared_ptr<Remote::SecureChannel>& channel, const std::string& key);
    void fail(const std::shared_ptr<GuestJobState>& job, const std::string& reason);
    void drop(const std::shared_ptr<GuestJobState>& job);
    void launch(const std::shared_ptr<GuestJobState>& job);
    void watchProcess(const std::shared_ptr<GuestJobState>& job, int out, int err);
    void finish(const std::shared_ptr<GuestJobState>& job, int status, std::vector<std::string> changed);
    void sendExit(const std::shared_ptr<GuestJobState>& job);
    void look(const std::shared_ptr<GuestJobState>& job);
    RunnerJobRef paceReport(const std::shared_ptr<GuestJobState>& job) const;
    void stopJob(const std::shared_ptr<GuestJobState>& job, RunnerOutcome outcome, const std::string& reason);
    void pause(const std::shared_ptr<GuestJobState>& job, const std::vector<std::int32_t>& live,
               const std::map<std::int32_t, std::uint64_t>& starts);
    void resume(const std::shared_ptr<GuestJobState>& job, const std::vector<std::int32_t>& live);
    void endStopped(const std::shared_ptr<GuestJobState>& job);
    static void stopProcesses(const std::vector<std::int32_t>& pids);
    // Ends every process carrying an environment entry that begins with `prefix`: the end
    // signal now, the kill after `grace` to those still the same processes.
    static void endMarked(const std::string& prefix, double grace);
    static void logScope(const std::shared_ptr<GuestJobState>& job, const Cgroups::Roots& roots);
    void sendPace(const std::shared_ptr<GuestJobState>& job);
    bool ownerTurnedActive(const std::shared_ptr<GuestJobState>& job);
    void startTimer();
    void tick();
    void cleanUp();
    void sweepNow();
    void recover();

    std::filesystem::path root_;
    Seams seams_;
    Timing timing_;
    std::string hostTag_;
    std::shared_ptr<Remote::LinkQueue> queue_ = Remote::LinkQueue::make("runner.host");
    std::shared_ptr<Remote::LinkQueue> sendQueue_ = Remote::LinkQueue::make("runner.send");
    std::shared_ptr<GuestJobState> job_;
    bool timerRunning_ = false;
    bool cleanupRunning_ = false;
    bool recovering_ = false;
    bool stopping_ = false;
    std::mutex capsLock_;
    std::optional<std::pair<std::vector<std::string>, double>> capsCache_;
};
