// Telling the devices the relay notified that this machine is back, once each, with
// growing waits between failed tries; "watch-back.json" keeps one outage's progress.

#include "LinkCore/Watchdog.hpp"

#include "LinkCore/LaterDate.hpp"
#include "LinkCore/RemoteDocument.hpp"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace {

constexpr const char* backFile = "watch-back.json";

std::set<std::string> minus(const std::set<std::string>& a, const std::set<std::string>& b) {
    std::set<std::string> out;
    for (const std::string& s : a)
        if (!b.count(s)) out.insert(s);
    return out;
}

}  // namespace

// Progress counts only for the outage whose `since` equals the stored one exactly; a different one
// yields an empty record, and the next saveBack replaces the old outage's progress with it. Both
// callers hold backLock_ from this load to their save.
Watchdog::Back Watchdog::loadBack(double since) {
    std::optional<Back> b = RemoteDocument::load<Back>(folder_, backFile, Json::Form::reference);
    if (b && b->since == since) return *b;
    Back fresh;
    fresh.since = since;
    return fresh;
}

void Watchdog::saveBack(const Back& back) { RemoteDocument::save(folder_, backFile, back, Json::Form::reference); }

std::optional<std::string> Watchdog::toldMessage(const std::set<std::string>& tokens, double since) {
    if (tokens.empty()) return std::nullopt;
    // A start that does not fit a whole number of milliseconds cannot be acknowledged.
    if (!std::isfinite(since) || std::abs(since) >= 9.2e18) return std::nullopt;
    nlohmann::json devices(std::vector<std::string>(tokens.begin(), tokens.end()));
    return nlohmann::json{{"watch", {{"told", {{"devices", devices}, {"since", static_cast<std::int64_t>(since)}}}}}}
        .dump();
}

Watchdog::Cause Watchdog::cause(const Record& record, Date since) {
    // A boot at or before the start of the silence means the machine ran through it, so only the
    // connection was lost.
    if (!(record.boot > since)) return Cause::link;
    if (!record.unsafe || !record.previousUnsafe) return Cause::booted;
    // An unexpected-shutdown count that grew over the boot, say from 4 to 5, means power; 5 and 5
    // means an ordinary restart. With either count missing there is nothing to compare, hence
    // Cause::booted above.
    return *record.previousUnsafe >= *record.unsafe ? Cause::restart : Cause::power;
}

void Watchdog::tellBack(const std::vector<std::string>& devices, double since, std::function<void(std::string)> send) {
    const Record r = currentRecord();
    saveRecord(r);
    const Date sinceDate = Clock::fromSecondsSince1970(since / 1000);
    const std::set<std::string> asked(devices.begin(), devices.end());
    std::set<std::string> toldHere, drop, toTell;
    {
        // Choosing the devices, claiming them in telling_ and saving the progress form one step
        // under the lock, because finishTelling changes the same state from other threads.
        std::lock_guard held(backLock_);
        Back b = loadBack(since);
        for (const std::string& t : b.told)
            if (asked.count(t)) toldHere.insert(t);
        const Date now = seams_.now();
        std::set<std::string> due;
        // Tokens in telling_ have a post on the way; leaving them out keeps a repeated "watchBack"
        // from notifying them twice.
        for (const std::string& t : minus(minus(asked, b.told), telling_)) {
            auto again = b.again ? b.again->find(t) : std::map<std::string, Date>::iterator();
            // A token without a retry time is due at once, and one whose time equals `now` is due
            // too. The `!b.again` test must come first, since `again` is no usable iterator
            // without the map.
            if (!b.again || again == b.again->end() || !(again->second > now)) due.insert(t);
        }
        std::set<std::string> watchTokens;
        for (const auto& [device, reg] : watchingRegistrations()) watchTokens.insert(reg.token);
        // Dropped tokens are settled without a notice: all due ones once the outage began more
        // than a day ago, otherwise those that no longer watch. A token still waiting for its
        // retry is not in `due`, so it is neither dropped nor acknowledged yet.
        drop = Clock::secondsBetween(sinceDate, now) > giveUpAfter ? due : minus(due, watchTokens);
        toTell = minus(due, drop);
        telling_.insert(toTell.begin(), toTell.end());
        b.told.insert(drop.begin(), drop.end());
        saveBack(b);
        // One count per post call, however many devices it reaches; finishTelling takes it back
        // once.
        if (!toTell.empty()) ++postsOut_;
    }
    std::set<std::string> acknowledged = toldHere;
    acknowledged.insert(drop.begin(), drop.end());
    // Devices told earlier are acknowledged again whenever the relay still asks about them.
    if (std::optional<std::string> message = toldMessage(acknowledged, since)) send(*message);
    if (toTell.empty()) return;

    const Cause why = cause(r, sinceDate);
    const std::string name = seams_.macName();
    const std::string zone = seams_.zone();
    const Date n = seams_.now();
    const std::string boot = timeText(r.boot, n, zone), from = timeText(sinceDate, n, zone), now = timeText(n, n, zone);
    // Runs without backLock_, because finishTelling takes that lock and would deadlock if the post
    // completed on this thread. The completion keeps a bare `this`, so the Watchdog has to outlive
    // it.
    seams_.post(
        "watch", std::nullopt, [toTell](const RemotePushRegistration& d) { return toTell.count(d.token) > 0; },
        [name, why, boot, from, now](AppLanguage language) { return backNotice(language, name, why, boot, from, now); },
        [this, toTell, since, send](PushNotifier::Tokens, PushNotifier::Tokens failed) {
            finishTelling(failed, toTell, since, send);
        });
}

void Watchdog::finishTelling(const std::set<std::string>& failed, const std::set<std::string>& toTell, double since,
                             const std::function<void(std::string)>& send) {
    std::set<std::string> newlyTold;
    {
        std::lock_guard held(backLock_);
        for (const std::string& t : toTell) telling_.erase(t);
        // Loaded again, not carried over from tellBack, since another call may have saved progress
        // while the post was out.
        Back b = loadBack(since);
        // Every token not reported as failed counts as told.
        newlyTold = minus(toTell, failed);
        const Date now = seams_.now();
        for (const std::string& t : failed) {
            if (!b.tries) b.tries.emplace();
            // A missing count starts at 0, so the first failure gives k = 1 and a wait of 55
            // seconds, the fifth 895. The eighth has no delay left and settles the device as told,
            // which ends the tries.
            const std::int64_t k = ++(*b.tries)[t];
            if (k <= 7) {
                if (!b.again) b.again.emplace();
                (*b.again)[t] = secondsAfter(now, retryDelays[k - 1]);
            } else {
                newlyTold.insert(t);
            }
        }
        b.told.insert(newlyTold.begin(), newlyTold.end());
        saveBack(b);
        --postsOut_;
        tellingDone_.notify_all();
    }
    if (std::optional<std::string> message = toldMessage(newlyTold, since)) send(*message);
}

bool Watchdog::drain(double seconds) {
    std::unique_lock held(backLock_);
    // Returns at once when no post is out; on a timeout the result is the condition's value at
    // that moment.
    return tellingDone_.wait_for(held, std::chrono::duration<double>(seconds), [this] { return postsOut_ == 0; });
}
