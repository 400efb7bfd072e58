#include "VantorCore/NetGuard/NetGuardHelperRanking.hpp"

#include "VantorCore/Fans/FanHelperProtocol.hpp"

#include <utility>

NetGuardHelperRanking::NetGuardHelperRanking(std::filesystem::path socket, double timeout)
    : socket_(std::move(socket)),
      timeout_(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(timeout))),
      thread_([this] { run(); }) {}

NetGuardHelperRanking::~NetGuardHelperRanking() {
    {
        std::lock_guard lock(mutex_);
        ending_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void NetGuardHelperRanking::rank(std::vector<std::string> names, std::function<void(bool)> completion) {
    std::optional<Wish> replaced;
    {
        std::lock_guard lock(mutex_);
        if (ending_) {
            replaced = Wish{std::move(names), std::move(completion)};
        } else {
            replaced = std::exchange(waiting_, Wish{std::move(names), std::move(completion)});
        }
    }
    wake_.notify_all();
    if (replaced && replaced->completion) replaced->completion(false);
}

bool NetGuardHelperRanking::waitIdle(double seconds) {
    std::unique_lock lock(mutex_);
    return wake_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return !out_ && !waiting_; });
}

void NetGuardHelperRanking::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (out_) {
            if (!answered_ && !ending_ && Clock::now() < deadline_) {
                wake_.wait_until(lock, deadline_);
                continue;
            }
            // Answered, timed out or ending. A late answer to it finds another serial.
            const bool ok = answered_.value_or(false);
            if (!ok) dropHelper_ = true;
            Wish done = std::move(*out_);
            out_.reset();
            answered_.reset();
            ++serial_;
            lock.unlock();
            if (done.completion) done.completion(ok);
            lock.lock();
            wake_.notify_all();
            continue;
        }
        if (ending_) break;
        if (!waiting_) {
            wake_.notify_all();
            wake_.wait(lock);
            continue;
        }
        out_ = std::exchange(waiting_, std::nullopt);
        const std::uint64_t serial = ++serial_;
        deadline_ = Clock::now() + timeout_;
        const std::vector<std::string> names = out_->names;
        const bool drop = std::exchange(dropHelper_, false);
        lock.unlock();
        if (drop) helper_.reset();
        send(names, serial);
        lock.lock();
    }
    std::optional<Wish> left = std::exchange(waiting_, std::nullopt);
    lock.unlock();
    if (left && left->completion) left->completion(false);
    helper_.reset();
}

void NetGuardHelperRanking::send(const std::vector<std::string>& names, std::uint64_t serial) {
    if (!helper_) {
        std::uint64_t connection = 0;
        {
            std::lock_guard lock(mutex_);
            connection = ++connection_;
            dropHelper_ = false;  // what the old connection said at its end is spent
        }
        try {
            // An old connection's end, told while it is taken down, leaves the new one be.
            helper_ = openFanHelper(socket_, [this, connection] {
                std::lock_guard lock(mutex_);
                if (connection == connection_) dropHelper_ = true;
            });
        } catch (const FanHelperLinkError&) {
            answer(serial, false);
            return;
        }
    }
    helper_->setLastRank(names, [this, serial](bool ok, const std::string&) { answer(serial, ok); });
}

void NetGuardHelperRanking::answer(std::uint64_t serial, bool ok) {
    {
        std::lock_guard lock(mutex_);
        if (serial != serial_ || !out_ || answered_) return;
        answered_ = ok;
    }
    wake_.notify_all();
}
