#include "TermCore/Runners/RunnerWatch.hpp"

#include "TermCore/Runners/LenderText.hpp"
#include "TermCore/Runners/RunnerClient.hpp"
#include "VantorCore/Queue/JobQueue.hpp"

#include <chrono>
#include <cstdio>
#include <exception>
#include <set>
#include <utility>

RunnerWatch::Parts RunnerWatch::standard() {
    Parts parts;
    parts.config = [] { return RunnersConfig::load(); };
    parts.makeClient = [](const RunnerTarget& target) -> std::unique_ptr<RunnerOffering> {
        return std::make_unique<RunnerClient>(target, RemoteIdentity::viewerKey(), std::nullopt,
                                              RemoteIdentity::deviceName());
    };
    parts.now = [] { return Clock::now(); };
    parts.save = [](const std::vector<RunnerOffer>& offers) { JobQueue::saveRunners(offers); };
    return parts;
}

void RunnerWatch::start() {
    std::lock_guard lock(timerMutex_);
    if (timer_.joinable()) return;
    stopping_ = false;
    timer_ = std::thread([this] { timerLoop(); });
}

void RunnerWatch::stop() {
    {
        std::lock_guard lock(timerMutex_);
        stopping_ = true;
    }
    timerWake_.notify_all();
    if (timer_.joinable() && timer_.get_id() != std::this_thread::get_id()) timer_.join();
    {
        std::lock_guard lock(timerMutex_);
        timer_ = std::thread();
    }
    std::lock_guard lock(roundMutex_);
    for (auto& [id, kept] : clients_) kept.client->close();
    clients_.clear();
}

RunnerWatch::RunnerWatch(Parts parts) : parts_(std::move(parts)) {}

RunnerWatch::~RunnerWatch() {
    {
        std::lock_guard lock(timerMutex_);
        stopping_ = true;
    }
    timerWake_.notify_all();
    if (timer_.joinable()) timer_.join();
}

void RunnerWatch::refresh() { round(); }

void RunnerWatch::timerLoop() {
    std::unique_lock lock(timerMutex_);
    while (!stopping_) {
        lock.unlock();
        // A round that cannot make a link (no crypto library, say) is reported and tried
        // again at the next interval; it never ends the process that watches.
        try {
            round();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "runner watch: %s\n", e.what());
        }
        lock.lock();
        auto next = std::chrono::steady_clock::now() + std::chrono::duration<double>(interval);
        timerWake_.wait_until(lock, std::chrono::time_point_cast<std::chrono::steady_clock::duration>(next),
                              [this] { return stopping_; });
    }
}

void RunnerWatch::round() {
    std::lock_guard lock(roundMutex_);
    RunnersConfig config = parts_.config();
    if (!config.active()) {
        for (auto& [id, kept] : clients_) kept.client->close();
        clients_.clear();
        if (!wroteEmpty_) {
            parts_.save({});
            wroteEmpty_ = true;
        }
        return;
    }
    wroteEmpty_ = false;

    std::map<std::string, const RunnerTarget*> wanted;
    for (const RunnerTarget& target : config.runners) wanted.emplace(target.macID, &target);
    for (auto it = clients_.begin(); it != clients_.end();) {
        auto found = wanted.find(it->first);
        const RunnerTarget& kept = it->second.target;
        bool same = found != wanted.end() && found->second->name == kept.name && found->second->key == kept.key &&
                    found->second->address == kept.address;
        if (same) {
            ++it;
        } else {
            it->second.client->close();
            it = clients_.erase(it);
        }
    }
    for (const auto& [id, target] : wanted) {
        if (!clients_.contains(id)) clients_.emplace(id, Kept{*target, parts_.makeClient(*target)});
    }

    // One request per machine, all at once; each writes only its own slot.
    std::vector<std::pair<std::string, std::optional<RunnerOfferReply>>> replies;
    replies.reserve(clients_.size());
    for (const auto& [id, kept] : clients_) replies.emplace_back(id, std::nullopt);
    std::vector<std::thread> requests;
    requests.reserve(replies.size());
    for (auto& slot : replies) {
        RunnerOffering* client = clients_.at(slot.first).client.get();
        double timeout = offerTimeout;
        requests.emplace_back([client, timeout, &slot] {
            try {
                slot.second = client->offer(timeout);
            } catch (const std::exception& e) {
                // Counted as no answer; the reason is not lost.
                std::fprintf(stderr, "runner watch: %s: %s\n", slot.first.c_str(), e.what());
            }
        });
    }
    for (std::thread& request : requests) request.join();
    std::map<std::string, std::optional<RunnerOfferReply>> byID(replies.begin(), replies.end());

    Date seen = parts_.now();
    std::vector<RunnerOffer> offers;
    std::set<std::string> listed;
    for (const RunnerTarget& target : config.runners) {
        if (!listed.insert(target.macID).second) continue;
        RunnerOffer offer;
        offer.id = target.macID;
        offer.name = target.name;
        offer.seen = seen;
        if (const std::optional<RunnerOfferReply>& reply = byID[target.macID]) {
            offer.free = reply->free;
            offer.capabilities = reply->capabilities;
            offer.reason = LenderText::shown(reply->reason);  // printed and shown in lines of this machine
            offer.guestCeilingMB = reply->guestCeilingMB;
        } else {
            offer.reason = std::string(RunnerOffer::noLink);
        }
        offers.push_back(std::move(offer));
    }
    parts_.save(offers);
}
