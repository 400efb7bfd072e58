#include "VantorCore/NetGuard/NetGuardHelperRanking.hpp"

#include "VantorCore/Fans/FanHelperProtocol.hpp"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>

struct NetGuardHelperRanking::State {
    struct Wish {
        std::vector<std::string> names;
        std::function<void(bool)> completion;
    };
    using Clock = std::chrono::steady_clock;

    State(std::filesystem::path s, double timeout)
        : socket(std::move(s)),
          timeout(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(timeout))) {}

    void run();
    // Sends `names` on the connection, made first when there is none; outside the lock.
    void send(const std::vector<std::string>& names, std::uint64_t serial);
    void answer(std::uint64_t serial, bool ok);

    const std::filesystem::path socket;
    const Clock::duration timeout;
    std::unique_ptr<FanHelperProtocol> helper;  // touched only by the sender's thread

    std::mutex mutex;
    std::condition_variable wake;
    std::optional<Wish> waiting;
    std::optional<Wish> out;
    std::uint64_t serial = 0;  // the request out; answers to others are dropped
    std::optional<bool> answered;
    Clock::time_point deadline{};
    bool dropHelper = false;     // the connection broke or failed a request: make a new one
    std::uint64_t connection = 0;  // counts the connections made
    bool ending = false;
};

NetGuardHelperRanking::NetGuardHelperRanking(std::filesystem::path socket, double timeout)
    : state_(std::make_shared<State>(std::move(socket), timeout)), thread_([state = state_] { state->run(); }) {}

NetGuardHelperRanking::~NetGuardHelperRanking() {
    {
        std::lock_guard lock(state_->mutex);
        state_->ending = true;
    }
    state_->wake.notify_all();
    if (thread_.get_id() == std::this_thread::get_id()) {
        thread_.detach();  // destroyed from a completion: the thread ends on its own
    } else {
        thread_.join();
    }
}

void NetGuardHelperRanking::rank(std::vector<std::string> names, std::function<void(bool)> completion) {
    // Held here: a completion may let go of this object before the call returns.
    const std::shared_ptr<State> state = state_;
    std::optional<State::Wish> replaced;
    {
        std::lock_guard lock(state->mutex);
        if (state->ending) {
            replaced = State::Wish{std::move(names), std::move(completion)};
        } else {
            replaced = std::exchange(state->waiting, State::Wish{std::move(names), std::move(completion)});
        }
    }
    state->wake.notify_all();
    if (replaced && replaced->completion) replaced->completion(false);
}

bool NetGuardHelperRanking::waitIdle(double seconds) {
    const std::shared_ptr<State> state = state_;
    std::unique_lock lock(state->mutex);
    return state->wake.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return !state->out && !state->waiting; });
}

void NetGuardHelperRanking::State::run() {
    std::unique_lock lock(mutex);
    for (;;) {
        if (out) {
            if (!answered && !ending && Clock::now() < deadline) {
                wake.wait_until(lock, deadline);
                continue;
            }
            // Answered, timed out or ending. A late answer to it finds another serial.
            const bool ok = answered.value_or(false);
            if (!ok) dropHelper = true;
            Wish done = std::move(*out);
            out.reset();
            answered.reset();
            ++serial;
            lock.unlock();
            if (done.completion) done.completion(ok);
            lock.lock();
            wake.notify_all();
            continue;
        }
        if (ending) break;
        if (!waiting) {
            wake.notify_all();
            wake.wait(lock);
            continue;
        }
        out = std::exchange(waiting, std::nullopt);
        const std::uint64_t sent = ++serial;
        deadline = Clock::now() + timeout;
        const std::vector<std::string> names = out->names;
        const bool drop = std::exchange(dropHelper, false);
        lock.unlock();
        if (drop) helper.reset();
        send(names, sent);
        lock.lock();
    }
    std::optional<Wish> left = std::exchange(waiting, std::nullopt);
    lock.unlock();
    if (left && left->completion) left->completion(false);
    helper.reset();
}

void NetGuardHelperRanking::State::send(const std::vector<std::string>& names, std::uint64_t sent) {
    if (!helper) {
        std::uint64_t made = 0;
        {
            std::lock_guard lock(mutex);
            made = ++connection;
            dropHelper = false;  // what the old connection said at its end is spent
        }
        try {
            // An old connection's end, told while it is taken down, leaves the new one be.
            helper = openFanHelper(socket, [this, made] {
                std::lock_guard lock(mutex);
                if (made == connection) dropHelper = true;
            });
        } catch (const FanHelperLinkError&) {
            answer(sent, false);
            return;
        }
    }
    helper->setLastRank(names, [this, sent](bool ok, const std::string&) { answer(sent, ok); });
}

void NetGuardHelperRanking::State::answer(std::uint64_t answeredSerial, bool ok) {
    {
        std::lock_guard lock(mutex);
        if (answeredSerial != serial || !out || answered) return;
        answered = ok;
    }
    wake.notify_all();
}
