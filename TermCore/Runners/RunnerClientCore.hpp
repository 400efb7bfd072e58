#pragma once
// The runner client's state: read and written on its link queue only, apart from the
// fields that say otherwise.

#include "RemoteCore/LinkQueue.hpp"
#include "RemoteCore/SecureChannel.hpp"
#include "TermCore/Runners/RunnerClient.hpp"

#include <functional>
#include <future>
#include <mutex>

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
};
