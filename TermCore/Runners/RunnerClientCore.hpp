#pragma once
// The runner client's state: read and written on its link queue only, apart from the
// fields that say otherwise.

#include "RemoteCore/LinkQueue.hpp"
#include "RemoteCore/SecureChannel.hpp"
#include "Platform/BootSignal.hpp"
#include "TermCore/Runners/IncomingFile.hpp"
#include "TermCore/Runners/RunnerClient.hpp"
#include "TermCore/Runners/RunnerFiles.hpp"
#include "TermCore/Runners/RunnerJob.hpp"
#include "RemoteCore/Wire/RunnerStream.hpp"
#include "VantorCore/Lending/ProjectSnapshot.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <set>

#include <functional>
#include <future>
#include <mutex>

// One run's job: filled before it is published, then read and written on the client's
// queue only (its signals are raised there and waited for by the run).
// Places on the link for a job's file pieces: taken before a piece is sent, given back by
// the send's completion.
class SendWindow {
public:
    void give() {
        {
            std::lock_guard lock(mutex_);
            ++free_;
        }
        changed_.notify_all();
    }
    // True when a place was taken within `seconds`.
    bool take(double seconds) {
        std::unique_lock lock(mutex_);
        if (!changed_.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return free_ > 0; })) return false;
        --free_;
        return true;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int free_ = RunnerStream::window;
};

struct ClientJob {
    RunnerRequest request;
    std::filesystem::path root;
    std::filesystem::path results;
    Snapshot::Manifest manifest;
    std::map<std::string, Snapshot::FileIdentity> identities;  // of the manifest's files, as hashed
    RunnerJobHandlers handlers;

    std::optional<std::string> paused;
    double pausedSeconds = 0;
    BootSignal answer;
    BootSignal done;
    std::optional<Term::TermMessage> answerMessage;
    std::optional<RunnerJobResult> result;
    bool startSent = false;
    bool sentAll = false;
    std::vector<std::string> sent;
    bool started = false;
    bool cancelled = false;
    bool returning = false;
    bool reattaching = false;
    std::optional<double> lostSince;  // boot seconds
    double lastHeard = 0;             // boot seconds
    std::optional<double> sentAt;     // boot seconds
    std::optional<std::string> artifactBreach;
    std::int64_t artifactBytes = 0;
    std::map<std::string, std::int64_t> artifactSizes;
    std::int64_t outOffset = 0;
    std::int64_t errOffset = 0;
    std::unique_ptr<IncomingFile> incoming;
    std::set<std::string> artifacts;
    std::vector<RunnerFiles::Link> links;  // announced, placed at job.exit after every file
    std::vector<std::string> skipped;
    std::uint64_t leaseTimer = 0;  // the running lease timer's number; 0: none
    std::shared_ptr<std::function<void()>> leaseTicker;
    std::shared_ptr<Remote::SecureChannel> link;  // the link job.start went out on
    std::shared_ptr<SendWindow> window = std::make_shared<SendWindow>();

    void finish(RunnerJobResult result);
    void notePace(const std::optional<std::string>& reason, std::optional<double> seconds);
    void abandonIncoming();
};

struct RunnerClient::Core : std::enable_shared_from_this<RunnerClient::Core> {
    // Set at creation, then only read.
    RunnerTarget target;
    Crypto::X25519Key staticKey;
    std::optional<RunnerEndpoint> endpoint;
    std::string name;
    std::shared_ptr<Discovery::Registry> discovery;
    std::shared_ptr<Remote::LinkQueue> queue = Remote::LinkQueue::make("runner.client");
    std::mutex connectLock;  // one link attempt at a time

    // On the queue.
    std::shared_ptr<Remote::SecureChannel> channel;
    std::shared_ptr<Remote::SecureChannel> pending;
    std::function<void(bool)> pendingDone;
    std::function<void(const Term::TermMessage&)> offerWaiter;
    std::optional<std::string> lastError;
    std::shared_ptr<ClientJob> job;
    std::uint64_t timers = 0;  // numbers lease timers

    // Any thread.
    std::mutex runLock;  // one job at a time, taken without waiting
    std::atomic<std::int64_t> sentCount = 0;
    // Settings, changed by the owner before use.
    Timing timing;
    std::int64_t maxArtifactBytes = 200'000'000;
    std::function<void()> beforeReattach;
    bool announcesPaces = true;
    std::function<void()> beforeSent;

    Core(RunnerTarget t, Crypto::X25519Key key, std::optional<RunnerEndpoint> e, std::string n,
         std::shared_ptr<Discovery::Registry> d)
        : target(std::move(t)), staticKey(std::move(key)), endpoint(std::move(e)), name(std::move(n)),
          discovery(std::move(d)) {}

    // Runs `work` on the queue and waits for it; never call from the queue.
    template <class F> auto onQueue(F work) -> decltype(work()) {
        std::packaged_task<decltype(work())()> task(std::move(work));
        auto result = task.get_future();
        queue->post([&task] { task(); });
        return result.get();
    }

    void channelEvent(Remote::SecureChannel::Event event, const std::shared_ptr<Remote::SecureChannel>& from);
    void send(const Term::TermMessage& message);
    std::shared_ptr<Remote::SecureChannel> connect();
    std::optional<RunnerEndpoint> find();
    // Announces one file and streams it from one descriptor opened beneath the root; false
    // when sending stopped, and false with nothing sent when the path no longer names the
    // file the manifest hashed. Not on the queue.
    bool sendFile(const Snapshot::ManifestEntry& entry, const std::shared_ptr<ClientJob>& job,
                  const std::shared_ptr<Remote::SecureChannel>& channel);

    // The job's side (on the queue unless said otherwise).
    void jobMessage(const Term::TermMessage& message, const std::shared_ptr<ClientJob>& job);
    void jobBytes(const std::string& stream, const std::string& bytes, const std::shared_ptr<ClientJob>& job);
    void artifactAnnounced(const RunnerJobFile& file, ClientJob& job);
    void artifactBytes(const std::string& bytes, ClientJob& job);
    void jobExited(const RunnerJobExit& exit, ClientJob& job);
    void linkLost(const std::shared_ptr<ClientJob>& job);
    void startLease(const std::shared_ptr<ClientJob>& job);
    void checkSilence(const std::shared_ptr<ClientJob>& job);
    bool tryAttach(const std::shared_ptr<ClientJob>& job, const std::shared_ptr<Remote::SecureChannel>& channel);
    void giveUpReattach(const std::shared_ptr<ClientJob>& job);
    // On a thread of its own, holding the client weakly.
    static void reattach(std::weak_ptr<Core> client, std::shared_ptr<ClientJob> job, double until);
};
