#include "LinkCore/AIPush.hpp"

#include "LinkCore/RemoteDocument.hpp"
#include "LinkCore/RemoteIdentity.hpp"
#include "Platform/UserDefaults.hpp"
#include "VantorCore/Quota/SystemZone.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"
#include "VantorCore/Text/Graphemes.hpp"

#include <algorithm>

namespace {

constexpr const char* stateFile = "ai-push.json";

template <class Map, class Keep> void keepOnly(Map& map, const Keep& keep) {
    std::erase_if(map, [&](const auto& entry) { return !keep(entry.first); });
}

bool flag(const std::optional<bool>& f) { return f == true; }

}  // namespace

AIPush::AIPush() : AIPush(VantorStore::directory() / stateFile, [] { return RemoteIdentity::deviceName(); }) {}

AIPush::AIPush(std::filesystem::path file, std::function<std::string()> macName)
    : file_(std::move(file)), macName_(std::move(macName)) {
    state_ = RemoteDocument::load<State>(file_.parent_path(), file_.filename().string(), Json::Form::reference)
                 .value_or(State{});
}

template <class Decide> std::vector<AIPush::Notice> AIPush::decide(Decide&& decision) {
    std::lock_guard held(lock_);
    const State before = state_;
    std::vector<Notice> notices = decision(state_);
    if (!(state_ == before))
        RemoteDocument::save(file_.parent_path(), file_.filename().string(), state_, Json::Form::reference);
    return notices;
}

AIPush::State AIPush::state() {
    std::lock_guard held(lock_);
    return state_;
}

std::vector<AIPush::Notice> AIPush::sessions(const std::vector<std::pair<std::string, LiveProgressItem>>& items,
                                             const std::set<std::string>& blocked, Date now) {
    const std::string mac = macName_();
    return decide([&](State& s) {
        std::set<std::string> ids;
        for (const auto& [key, item] : items) ids.insert(item.id);
        keepOnly(s.waiting, [&](const std::string& id) { return ids.count(id) > 0; });
        keepOnly(s.active, [&](const std::string& id) { return ids.count(id) > 0; });
        std::vector<Notice> notices;
        for (const auto& [key, item] : items) {
            if (item.kind != "claude") continue;
            switch (item.state) {
            case LiveProgressState::working:
                s.active[item.id] = now;
                s.waiting.erase(item.id);
                break;
            case LiveProgressState::waiting: {
                s.active[item.id] = now;
                if (blocked.count(key) || Clock::secondsBetween(item.since, now) < waitingAfter) break;
                auto told = s.waiting.find(item.id);
                if (told != s.waiting.end() && told->second == item.since) break;
                s.waiting[item.id] = item.since;
                notices.push_back({"session", [](const RemotePushRegistration& d) { return flag(d.sessions); },
                                   [item, mac](AppLanguage l) { return sessionMessage(l, item, mac, false); }});
                break;
            }
            case LiveProgressState::done: {
                s.waiting.erase(item.id);
                const bool wasActive = s.active.erase(item.id) > 0;
                if (wasActive && Clock::secondsBetween(item.since, now) < recentWithin)
                    notices.push_back({"sessiondone",
                                       [](const RemotePushRegistration& d) { return flag(d.sessionsDone); },
                                       [item, mac](AppLanguage l) { return sessionMessage(l, item, mac, true); }});
                break;
            }
            }
        }
        return notices;
    });
}

std::vector<AIPush::Notice> AIPush::quota(const std::vector<AIQuota::Provider>& providers, int low, Date now) {
    return decide([&](State& s) {
        std::vector<Notice> notices;
        for (const AIQuota::Provider& p : providers) {
            std::optional<AIQuota::Window> window = p.tightest(now);
            if (!window) continue;
            const int r = window->remaining;
            auto mark = s.low.find(p.id);
            if (r < low) {
                if (mark != s.low.end()) continue;
                s.low[p.id] = now;
                notices.push_back({"quota", [](const RemotePushRegistration& d) { return flag(d.quota); },
                                   [w = *window, name = p.name(), zone = SystemZone::identifier()](AppLanguage l) {
                                       return quotaMessage(l, w, name, zone);
                                   }});
            } else if (mark != s.low.end() && r >= low + quotaMargin && !p.error && p.readAt &&
                       *p.readAt > mark->second) {
                s.low.erase(mark);
                notices.push_back({"quotaback", [](const RemotePushRegistration& d) { return flag(d.quotaBack); },
                                   [name = p.name(), r](AppLanguage l) { return quotaBackMessage(l, name, r); }});
            }
        }
        return notices;
    });
}

std::vector<AIPush::Notice> AIPush::queue(const std::vector<QueueRecord>& records, std::int64_t busy, Date now) {
    const std::string mac = macName_();
    return decide([&](State& s) {
        const Date seen = s.queueSeen.value_or(now);
        std::vector<QueueRecord> fresh;
        for (const QueueRecord& r : records)
            if (r.ended > seen) fresh.push_back(r);
        std::stable_sort(fresh.begin(), fresh.end(),
                         [](const QueueRecord& a, const QueueRecord& b) { return a.ended < b.ended; });
        s.queueSeen = fresh.empty() ? seen : std::max(seen, fresh.back().ended);
        if ((!fresh.empty() || busy > 0) && !s.busySince)
            s.busySince = !fresh.empty() && fresh.front().started ? *fresh.front().started : now;
        std::vector<Notice> notices;
        using Result = QueueRecord::Result;
        for (const QueueRecord& r : fresh) {
            switch (r.result) {
            case Result::failed:
            case Result::timedOut:
            case Result::stoppedSilent:
            case Result::simulatorDown: {
                ++s.busyFailed;
                if (Clock::secondsBetween(r.ended, now) >= recentWithin) break;
                const std::string project = r.project();
                const std::string job = project.empty() ? r.label : project + " · " + r.label;
                notices.push_back({"job", [](const RemotePushRegistration& d) { return flag(d.aiFailed); },
                                   [r, mac, job](AppLanguage l) { return jobFailedMessage(l, r, mac, job); }});
                break;
            }
            case Result::removed:
            case Result::gaveUp: break;
            case Result::done: ++s.busyDone; break;
            }
        }
        if (busy == 0 && s.busySince) {
            const Date start = *s.busySince;
            const std::int64_t done = s.busyDone, failed = s.busyFailed;
            s.busySince.reset();
            s.busyDone = s.busyFailed = 0;
            if (done + failed > 0 && Clock::secondsBetween(start, now) >= busyAtLeast)
                notices.push_back({"queuedone", [](const RemotePushRegistration& d) { return flag(d.aiDone); },
                                   [mac, done, failed](AppLanguage l) { return queueDoneMessage(l, mac, done, failed); }});
        }
        return notices;
    });
}

std::vector<AIPush::Notice> AIPush::scripts(const std::vector<Script>& activities, Date now) {
    const std::string mac = macName_();
    return decide([&](State& s) {
        std::set<std::string> ids;
        for (const Script& a : activities) ids.insert(a.id);
        keepOnly(s.scripts, [&](const std::string& id) { return ids.count(id) > 0; });
        std::vector<Notice> notices;
        for (const Script& a : activities) {
            const char* word = a.state == Script::State::running ? "running"
                               : a.state == Script::State::done  ? "done"
                                                                 : "failed";
            if (s.scripts[a.id] == word) continue;
            s.scripts[a.id] = word;
            if (a.state == Script::State::running || Clock::secondsBetween(a.updated, now) >= recentWithin) continue;
            const bool failed = a.state == Script::State::failed;
            notices.push_back({"script",
                               [failed](const RemotePushRegistration& d) {
                                   return failed ? flag(d.aiFailed) : flag(d.aiDone);
                               },
                               [failed, mac, title = Text::clipped(a.title, 80, ""), detail = a.detail](AppLanguage l) {
                                   return scriptMessage(l, failed, mac, title, detail);
                               }});
        }
        return notices;
    });
}

std::vector<AIPush::Notice> AIPush::builds(const std::vector<TestFlightWatch>& watches, Date now) {
    return decide([&](State& s) {
        std::set<std::string> ids;
        for (const TestFlightWatch& w : watches) ids.insert(w.bundleID);
        keepOnly(s.builds, [&](const std::string& id) { return ids.count(id) > 0; });
        std::vector<Notice> notices;
        using WatchState = TestFlightWatch::State;
        for (const TestFlightWatch& w : watches) {
            const std::string word(stateWord(w.state));
            if (s.builds[w.bundleID] == word) continue;
            s.builds[w.bundleID] = word;
            if (w.state != WatchState::ready && w.state != WatchState::failed) continue;
            if (!w.ended || Clock::secondsBetween(*w.ended, now) >= buildsWithin) continue;
            std::string description = w.name;
            if (w.version) description += " " + *w.version;
            if (w.build) description += " (" + *w.build + ")";
            notices.push_back({"build", [](const RemotePushRegistration& d) { return flag(d.testflight); },
                               [ready = w.state == WatchState::ready, description](AppLanguage l) {
                                   return buildMessage(l, ready, description);
                               }});
        }
        return notices;
    });
}

std::vector<AIPush::Notice> AIPush::screen(const std::string& viewer, const std::optional<std::string>& skipToken,
                                           Date now) {
    const std::string mac = macName_();
    return decide([&](State& s) {
        std::erase_if(s.viewers,
                      [&](const auto& entry) { return Clock::secondsBetween(entry.second, now) >= viewerMemory; });
        if (s.viewers.count(viewer)) return std::vector<Notice>{};
        s.viewers[viewer] = now;
        return std::vector<Notice>{
            {"screen",
             [skipToken](const RemotePushRegistration& d) {
                 return flag(d.screenViewed) && (!skipToken || d.token != *skipToken);
             },
             [mac, viewer](AppLanguage l) { return screenMessage(l, mac, viewer); }}};
    });
}

void AIPush::send(const std::vector<Notice>& notices, const PushNotifier::Transport& transport) {
    for (const Notice& n : notices) PushNotifier::post(n.kind, std::nullopt, n.wants, n.message, {}, transport);
}

bool AIPush::anyoneWants(const PushNotifier::Filter& test) {
    if (!RemoteIdentity::isEnabled()) return false;
    for (const auto& [device, r] : PushNotifier::registrations())
        if (test(r)) return true;
    return false;
}

int AIPush::lowQuotaThreshold() {
    std::optional<UserDefaults> defaults = UserDefaults::open("com.plorva.Lintra");
    const std::optional<std::int64_t> low = defaults ? defaults->integer("quotaLow") : std::nullopt;
    return low ? static_cast<int>(*low) : 20;
}
