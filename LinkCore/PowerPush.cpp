/*
 * Watches the power supply and pushes a notice to the registered devices that want one. A timer
 * and a change watch both lead to tick() on one serial queue, which feeds the reading to a rule
 * kept on disk and posts when the rule yields an event. Answers to a post come back to the same
 * queue and are recorded in the rule, so later posts can skip devices already reached. The shared
 * Inner holds all of this, and the owner must stop the timer and the watch before releasing it.
 */
#include "LinkCore/PowerPush.hpp"

#include "LinkCore/RemoteDocument.hpp"
#include "LinkCore/RemoteIdentity.hpp"
#include "Platform/PowerSupplyEvents.hpp"
#include "Platform/RepeatingTimer.hpp"
#include "Platform/WorkQueue.hpp"
#include "VantorCore/Quota/SystemZone.hpp"

#include <condition_variable>
#include <mutex>

namespace {

constexpr const char* powerFile = "power.json";

// Posts not yet answered; outlives the object so a late answer can still leave.
struct OnTheWay {
    std::mutex mutex;
    std::condition_variable empty;
    int count = 0;
    void enter() {
        std::lock_guard lock(mutex);
        ++count;
    }
    void leave() {
        std::lock_guard lock(mutex);
        if (--count == 0) empty.notify_all();
    }
    // Returns at once when nothing is under way, and false when the time runs out with posts still
    // unanswered.
    bool wait(double seconds) {
        std::unique_lock lock(mutex);
        return empty.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return count == 0; });
    }
};

}  // namespace

struct PowerPush::Inner : std::enable_shared_from_this<PowerPush::Inner> {
    Seams seams;
    std::filesystem::path folder;
    PowerRule rule;
    std::shared_ptr<OnTheWay> onTheWay = std::make_shared<OnTheWay>();
    // The timer and the watch, stopped by the owner before it lets go.
    std::unique_ptr<RepeatingTimer> timer;
    std::shared_ptr<void> watch;
    // Last, so it goes first and runs what is queued while everything else is still there.
    SerialQueue queue{"power.push"};

    void save() { RemoteDocument::save(folder, powerFile, rule, Json::Form::wire); }

    void tick();
    // Runs on the queue like tick(), so the rule has one user at a time and needs no lock.
    void record(const PowerEvent& event, std::set<std::string> reached, bool missed) {
        rule.result(event, reached, missed);
        save();
    }
};

void PowerPush::Inner::tick() {
    // The copy lets the file be written only when the update changed something; most of the time a
    // tick would otherwise rewrite the same content.
    const PowerRule previous = rule;
    const std::optional<PowerReading> reading = seams.read();
    const Date now = seams.now();
    const std::optional<double> clock = seams.clock();
    std::optional<PowerEvent> event = rule.update(reading, now, clock);
    if (!(rule == previous)) save();
    if (!event) return;
    bool someone = false;
    if (seams.enabled()) {
        for (const RemotePushRegistration& device : seams.registrations())
            if (PowerPush::wants(device, rule.reached)) {
                someone = true;
                break;
            }
    }
    // With no one to tell, because pushes are off or no remaining device wants one, the event is
    // marked as delivered without a post, and that is saved too.
    if (!someone) {
        rule.delivered(*event);
        save();
        return;
    }
    // Counted before the post goes out, because the answer may arrive before post() returns and
    // would otherwise bring the count below zero.
    onTheWay->enter();
    const std::string mac = seams.macName();
    const std::string zone = seams.zone();
    const Date sent = seams.now();
    // Copied, because the post may use it away from the queue, where the rule could be changing.
    const std::optional<std::set<std::string>> reached = rule.reached;
    std::weak_ptr<Inner> weak = weak_from_this();
    seams.post(
        "power", std::nullopt, [reached](const RemotePushRegistration& d) { return PowerPush::wants(d, reached); },
        [ev = *event, mac, zone, sent](AppLanguage language) { return PowerPush::compose(ev, language, mac, zone, sent); },
        [weak, ev = *event, onTheWay = onTheWay](PushNotifier::Tokens delivered, PushNotifier::Tokens failed) {
            // The count is shared strongly and lowered first, so it falls even when the object has
            // already gone and the rest is skipped.
            onTheWay->leave();
            std::shared_ptr<Inner> self = weak.lock();
            if (!self) return;
            // Work on the queue runs before the queue, the last member, goes.
            self->queue.async([in = self.get(), ev, delivered = std::move(delivered), missed = !failed.empty()] {
                in->record(ev, delivered, missed);
            });
        });
}

// A device must ask for power notices and must not have been reached already. With "a" in reached,
// a device with token "a" is skipped and one with token "b" is still told.
bool PowerPush::wants(const RemotePushRegistration& device, const std::optional<std::set<std::string>>& reached) {
    return device.power == true && !(reached && reached->count(device.token));
}

PowerPush::PowerPush() : PowerPush(Seams{}) {}

PowerPush::PowerPush(Seams seams) : inner_(std::make_shared<Inner>()) {
    if (!seams.now) seams.now = [] { return Clock::now(); };
    if (!seams.clock) seams.clock = []() -> std::optional<double> { return PowerRule::clock(); };
    if (!seams.read) seams.read = [] { return PowerReading::current(); };
    if (!seams.post) seams.post = PushNotifier::poster();
    if (!seams.registrations)
        seams.registrations = [] {
            std::vector<RemotePushRegistration> found;
            for (auto& [device, registration] : PushNotifier::registrations()) found.push_back(registration);
            return found;
        };
    if (!seams.enabled) seams.enabled = [] { return RemoteIdentity::isEnabled(); };
    if (!seams.macName) seams.macName = [] { return RemoteIdentity::deviceName(); };
    if (!seams.zone) seams.zone = [] { return SystemZone::identifier(); };
    if (!seams.watch)
        seams.watch = [](std::function<void()> changed) -> std::shared_ptr<void> {
            return PowerSupplyEvents::open(std::move(changed));
        };
    // The folder is read before seams is moved from on the next line. When no stored rule can be
    // loaded, a fresh one is used.
    inner_->folder = seams.folder.value_or(RemoteIdentity::folder());
    inner_->seams = std::move(seams);
    inner_->rule =
        RemoteDocument::load<PowerRule>(inner_->folder, powerFile, Json::Form::wire).value_or(PowerRule{});
}

// Left to member order, the queue would go first while the timer and the watch could still hand it
// work, so both are ended here.
PowerPush::~PowerPush() {
    inner_->timer.reset();
    inner_->watch.reset();
}

void PowerPush::start() {
    // The timer and the watch end before the object does; the work they queue runs before
    // the queue goes.
    Inner* in = inner_.get();
    in->timer = std::make_unique<RepeatingTimer>(in->queue, in->seams.firstAfter, in->seams.every, [in] {
        in->tick();
        return true;
    });
    // The watch only queues a tick, so a change reported on another thread never touches the rule
    // directly.
    in->watch = in->seams.watch([in] { in->queue.async([in] { in->tick(); }); });
}

void PowerPush::tickNow() {
    inner_->queue.sync([this] { inner_->tick(); });
}

bool PowerPush::drain(double seconds) {
    // The empty job lets ticks already queued run first, so the posts they make are counted before
    // the wait begins.
    inner_->queue.sync([] {});
    return inner_->onTheWay->wait(seconds);
}

PowerRule PowerPush::rule() {
    PowerRule copy;
    inner_->queue.sync([&] { copy = inner_->rule; });
    return copy;
}
