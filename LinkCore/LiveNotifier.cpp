/*
 * Turns progress snapshots into sealed start, update and end requests for each phone's live
 * activity. A tick passes the stored registrations and current progress to plan(), which decides
 * per device and records the decision in the shared state at once; tick() then seals, batches and
 * hands over the requests. Answers arrive later in answered(), which drops the record when a start
 * failed or a token is dead, so a following tick can start afresh. Records live in memory, tokens
 * in PushNotifier's store. The state's mutex is not recursive, so no caller of plan() may hold it.
 */
#include "LinkCore/LiveNotifier.hpp"

#include "LinkCore/PushBox.hpp"
#include "LinkCore/RemoteIdentity.hpp"
#include "Platform/Base64.hpp"
#include "VantorCore/Json/JsonWriter.hpp"

namespace {

// Inclusive: a gap of exactly 15 s already satisfies updateGap.
bool atLeast(Date from, Date to, double seconds) { return Clock::secondsBetween(from, to) >= seconds; }

// `device` carries the push token here, not the paired device's id. The progress arrives already
// sealed in `payload`, while event and waiting stand beside it unsealed. If the writer fails, the
// result is an empty string.
std::string body(const std::string& token, const std::string& environment, const std::string& payload,
                 std::string_view event, bool waiting) {
    Json::Writer w(Json::Form::wire);
    w.beginObject();
    w.key("device");
    w.text(token);
    w.key("environment");
    w.text(environment);
    w.key("payload");
    w.text(payload);
    w.key("kind");
    w.text("live");
    w.key("event");
    w.text(std::string(event));
    w.key("waiting");
    w.boolean(waiting);
    if (std::optional<std::string> app = PushNotifier::app()) {
        w.key("app");
        w.text(*app);
    }
    w.endObject();
    return w.finish().value_or(std::string());
}

}  // namespace

LiveNotifier::LiveNotifier(std::function<LiveProgress()> progress) : LiveNotifier(std::move(progress), Seams{}) {}

LiveNotifier::LiveNotifier(std::function<LiveProgress()> progress, Seams seams)
    : progress_(std::move(progress)), seams_(std::move(seams)) {
    // Only seams left empty are filled, so a caller can replace just the clock, say. The other
    // methods call all four without checking them.
    if (!seams_.now) seams_.now = [] { return Clock::now(); };
    if (!seams_.enabled) seams_.enabled = [] { return RemoteIdentity::isEnabled(); };
    if (!seams_.entries) seams_.entries = [] { return PushNotifier::entries(); };
    if (!seams_.transport) seams_.transport = PushNotifier::httpTransport();
}

std::string_view LiveNotifier::eventText(Event event) {
    switch (event) {
    case Event::start: return "start";
    case Event::update: return "update";
    case Event::end: break;
    }
    return "end";
}

// The comparison protects a token that was replaced while a request was under way: if A was
// answered with 410 but the phone has since delivered B, B stays.
void LiveNotifier::clearToken(Event event, const std::string& token, RemotePushRegistration& r) {
    if (event == Event::start) {
        if (r.liveStart == token) r.liveStart.reset();
    } else if (r.liveToken == token) {
        r.liveToken.reset();
    }
}

// Afterwards the device counts as showing nothing, so the next plan() may start an activity again.
// An unknown device is ignored.
void LiveNotifier::forget(const std::string& device) {
    std::lock_guard held(state_->lock);
    state_->shown.erase(device);
}

// Has side effects: each planned action is recorded as if already sent, so a second call at the
// same moment does not plan it again. Failures are undone afterwards by tick() and answered().
std::vector<LiveNotifier::Action> LiveNotifier::plan(const LiveProgress& progress,
                                                     const std::vector<PushNotifier::Registration>& registrations) {
    std::lock_guard held(state_->lock);
    State& s = *state_;
    const Date t = seams_.now();
    const bool unfinished = hasUnfinished(progress);
    // The quiet clock starts at the first plan without unfinished work and is cleared by any
    // unfinished item. Idle from 0, busy at 500, idle again at 520: quiet begins at 1120, not at
    // 600.
    if (unfinished) s.quietSince.reset();
    else if (!s.quietSince) s.quietSince = t;
    const bool quiet = s.quietSince && atLeast(*s.quietSince, t, quietPeriod);
    std::set<std::string> ids;
    for (const auto& [device, r] : registrations) ids.insert(device);
    // A device without a registration leaves no token or key to send an end with, so its record is
    // simply dropped.
    std::erase_if(s.shown, [&](const auto& entry) { return !ids.count(entry.first); });

    const std::string sig = signature(progress);
    const bool waiting = hasWaiting(progress);
    std::vector<Action> actions;
    for (const auto& [device, r] : registrations) {
        // Inside the loop `held` is the device's record, not the lock guard of the same name,
        // which stays in force.
        auto held = s.shown.find(device);
        const bool live = r.live == true;
        if (!live) {
            if (held != s.shown.end() && r.liveToken) actions.push_back({device, r, Event::end, *r.liveToken});
            if (held != s.shown.end()) s.shown.erase(held);
            continue;
        }
        if (held != s.shown.end()) {
            Shown& shown = held->second;
            const bool ending = quiet || progress.items.empty() || atLeast(shown.started, t, maxLife);
            if (r.liveToken) {
                if (ending) {
                    actions.push_back({device, r, Event::end, *r.liveToken});
                    // A skipped change leaves the old signature in place and so stays pending.
                    // Sent at 0 and changed at 5, it goes out on the first tick from 15 on, or at
                    // once if something has newly begun to wait. While the waiting lasts, further
                    // changes keep to the 15 s gap. After 1200 s even unchanged progress is sent
                    // again.
                    s.shown.erase(held);
                } else if ((sig != shown.signature && (atLeast(shown.sent, t, updateGap) || (waiting && !shown.waiting))) ||
                           atLeast(shown.sent, t, refreshGap)) {
                    actions.push_back({device, r, Event::update, *r.liveToken});
                    shown.signature = sig;
                    shown.sent = t;
                    shown.waiting = waiting;
                }
            } else if (ending || atLeast(shown.started, t, tokenWait)) {
                // Without an activity token nothing can be updated or ended. Once 600 s pass
                // without one, dropping the record lets a later plan start again.
                s.shown.erase(held);
            }
            continue;
        }
        if (!unfinished) continue;
        // A token without a record, as after a restart of this process, belongs to an activity
        // already begun, so it is taken over with an update instead of starting a second. Its
        // maxLife then counts from now.
        if (r.liveToken) actions.push_back({device, r, Event::update, *r.liveToken});
        else if (r.liveStart) actions.push_back({device, r, Event::start, *r.liveStart});
        else continue;
        s.shown[device] = Shown{sig, t, t, waiting};
    }
    return actions;
}

void LiveNotifier::tick() {
    if (!seams_.enabled()) return;
    const std::vector<PushNotifier::Registration> registrations = seams_.entries();
    {
        // The scope releases the lock before plan() takes the same mutex. Records without any live
        // device must still go on to plan(), which ends them.
        std::lock_guard held(state_->lock);
        const bool anyLive = std::any_of(registrations.begin(), registrations.end(),
                                         [](const PushNotifier::Registration& r) { return r.second.live == true; });
        if (state_->shown.empty() && !anyLive) return;
    }
    const LiveProgress progress = progress_();
    const std::vector<Action> actions = plan(progress, registrations);
    if (actions.empty()) return;
    const bool waiting = hasWaiting(progress);
    std::vector<PushNotifier::Request> requests;
    std::vector<Action> sent;
    std::string url, bearer;
    for (const Action& a : actions) {
        if (a.event == Event::end)
            PushNotifier::update(a.device, [&](RemotePushRegistration& r) {
                // Cleared before sending: with the record already gone, a token left behind would
                // make the next plan() take the ended activity over again. The action keeps its
                // own copy for the request.
                if (r.liveToken == a.token) r.liveToken.reset();
            });
        std::optional<std::string> key = Base64::decoded(a.registration.key);
        std::optional<std::string> sealedProgress = key ? sealed(progress, *key) : std::nullopt;
        if (!sealedProgress) {
            // Nothing went out, so the record plan() made for this start is withdrawn and a later
            // tick can try again.
            if (a.event == Event::start) forget(a.device);
            continue;
        }
        if (url.empty()) {
            url = PushBox::relayURL(RemoteIdentity::macID());
            bearer = "Authorization: Bearer " + RemoteIdentity::relayToken();
        }
        requests.push_back({url, {bearer, "Content-Type: application/json"},
                            body(a.token, a.registration.environment, *sealedProgress, eventText(a.event), waiting)});
        // Grows in step with `requests`, since the transport reports answers by index.
        sent.push_back(a);
    }
    if (requests.empty()) return;
    // The weak pointer lets an answer arrive after the notifier is gone: the record is then
    // skipped, while a dead token is still cleared from the store.
    seams_.transport(std::move(requests),
                     [weak = std::weak_ptr<State>(state_), sent](std::size_t index, std::optional<long> status) {
                         if (index >= sent.size()) return;
                         answered(weak, status, sent[index].event, sent[index].device, sent[index].token);
                     });
}

void LiveNotifier::answered(const std::weak_ptr<State>& weak, std::optional<long> status, Event event,
                            const std::string& device, const std::string& token) {
    const auto forgetDevice = [&] {
        if (std::shared_ptr<State> s = weak.lock()) {
            std::lock_guard held(s->lock);
            s->shown.erase(device);
        }
    };
    if (event == Event::start) {
        if (status == 200) return;
        // Any answer but 200, including no status at all, means no activity was started. A 410
        // goes on below and also clears the start token.
        forgetDevice();
    }
    bool clear = false;
    if (status == 410) {
        // An end needs no forgetting, as plan() already erased the record; one present by now
        // would belong to a newer activity.
        if (event != Event::end) forgetDevice();
        clear = true;
    } else {
        clear = event == Event::end && status == 200;
    }
    if (clear) PushNotifier::update(device, [&](RemotePushRegistration& r) { clearToken(event, token, r); });
}

LiveProgress LiveNotifier::withExtras(LiveProgress progress, const std::vector<AIQuota::Provider>& quota, int quotaLow,
                                      std::int64_t queued, const std::vector<Activity>& activities, Date now) {
    std::optional<std::pair<std::string, int>> lowest;
    for (const AIQuota::Provider& p : quota) {
        std::optional<AIQuota::Window> w = p.tightest(now);
        if (!w) continue;
        // Strictly less, so of providers with equal remainders the first is named.
        if (!lowest || w->remaining < lowest->second) lowest = std::pair{p.name(), w->remaining};
    }
    // The limit itself is not low: with quotaLow 20, a remainder of 20 is left out and 19 is
    // shown. Any extra the progress came with is replaced or removed in all three branches.
    if (lowest && lowest->second < quotaLow) {
        LiveProgressExtra extra;
        extra.quotaName = lowest->first;
        extra.quotaLeft = lowest->second;
        if (queued > 0) extra.queue = queued;
        progress.extra = extra;
    } else if (queued > 0) {
        LiveProgressExtra extra;
        extra.queue = queued;
        progress.extra = extra;
    } else {
        progress.extra.reset();
    }
    // A script fills in only when no unfinished work exists, and at most one is added. Its percent
    // becomes a step out of 100, so 40 percent reads as step 40 of 100.
    if (!hasUnfinished(progress)) {
        for (const Activity& a : activities) {
            if (!a.running || !a.percent) continue;
            LiveProgressItem item;
            item.id = "script:" + a.id;
            item.title = a.title;
            item.state = LiveProgressState::working;
            item.step = a.percent;
            item.steps = 100;
            item.text = a.detail;
            item.since = a.updated;
            item.kind = "script";
            progress.items.push_back(std::move(item));
            break;
        }
    }
    return progress;
}
