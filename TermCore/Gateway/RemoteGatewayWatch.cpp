// The gateway's side of the relay's dead-man switch: each step hands the relay the
// watchdog's check-in, a check-in left unanswered too long drops the session so that the
// next one checks in afresh, the relay's "watchOk" and "watchBack" go to the watchdog, and
// a sleep or the host's end pauses the switch.

#include "TermCore/Gateway/RemoteGateway.hpp"

#include "LinkCore/RemoteIdentity.hpp"
#include "RemoteCore/LinkQueue.hpp"
#include "RemoteCore/VantorRelayURL.hpp"
#include "TermCore/Gateway/RemoteGatewayLink.hpp"

#include <atomic>
#include <memory>

using namespace Remote;

namespace Term {

namespace {

// The check-in that disarms the switch: no boxes.
bool emptyCheckIn(const std::string& text) {
    try {
        const Json::Value value = Json::Value::parse(text, Json::Form::wire);
        const std::optional<Json::Value> watch = value.member("watch");
        if (!watch || !watch->isObject()) return false;
        const std::optional<Json::Value> boxes = watch->member("boxes");
        return boxes && boxes->isArray() && boxes->elements().empty();
    } catch (const Json::JsonError&) {
        return false;
    }
}

}  // namespace

void RemoteGateway::watchStep() {
    Watchdog& watchdog = *options_.watchdog;
    if (relayConnected_ && watchdog.overdue()) {
        // The relay never confirmed: a new session checks in afresh.
        watchdog.forgetSent();
        relay_->pipe->close(WebSocketPipe::closeGoingAway);
        return;
    }
    // Without a session only a disarm still owed goes out.
    if (!relayConnected_ && !watchdog.isArmed()) return;
    const std::optional<std::string> text = watchdog.checkIn();
    if (!text) return;
    if (relay_) relay_->pipe->sendText(*text);
    if (emptyCheckIn(*text)) {
        std::weak_ptr<RemoteGateway> weak = weak_from_this();
        postWatch(*text, [weak, queue = std::weak_ptr<LinkQueue>(queue_)](std::optional<long> status) {
            if (status != 200) return;
            if (std::shared_ptr<LinkQueue> q = queue.lock())
                q->post([weak] {
                    if (std::shared_ptr<RemoteGateway> self = weak.lock()) self->options_.watchdog->disarm();
                });
        });
    }
}

void RemoteGateway::watchReply(const Json::Value& message) {
    try {
        if (std::optional<Json::Value> ok = message.member("watchOk"); ok && ok->isObject()) {
            std::int64_t boxes = 0;
            try {
                if (std::optional<Json::Value> n = ok->member("boxes")) boxes = n->asInteger();
            } catch (const Json::JsonError&) {
                // not a whole number: none
            }
            options_.watchdog->noteWatchOk(boxes);
        }
        if (std::optional<Json::Value> back = message.member("watchBack"); back && back->isObject()) {
            std::optional<Json::Value> since = back->member("since");
            std::optional<Json::Value> devices = back->member("devices");
            if (!since || !devices || !devices->isArray()) return;
            std::vector<std::string> tokens;
            for (const Json::Value& device : devices->elements()) {
                try {
                    tokens.push_back(device.asText());
                } catch (const Json::JsonError&) {
                    // not a text: skipped
                }
            }
            const double at = since->asReal();
            // The settled devices are told on the session that reported them back.
            std::weak_ptr<RemoteGateway> weak = weak_from_this();
            const std::uint64_t generation = relayGeneration_;
            options_.watchdog->tellBack(tokens, at, [weak, generation, queue = std::weak_ptr<LinkQueue>(queue_)](std::string text) {
                if (std::shared_ptr<LinkQueue> q = queue.lock())
                    q->post([weak, generation, text = std::move(text)] {
                        if (std::shared_ptr<RemoteGateway> self = weak.lock()) self->sendOnRelay(generation, text);
                    });
            });
        }
    } catch (const Json::JsonError&) {
        // a reply of another shape: ignored
    }
}

void RemoteGateway::postWatch(const std::string& text, std::function<void(std::optional<long>)> answered) {
    if (!useRelay) {
        answered(std::nullopt);
        return;
    }
    PushNotifier::Request request{VantorRelayURL::watch(RemoteIdentity::macID()),
                                  {"Authorization: Bearer " + RemoteIdentity::relayToken(), "Content-Type: application/json"},
                                  text};
    // Whichever comes first, the answer or the time limit, is the one reported.
    auto reported = std::make_shared<std::atomic<bool>>(false);
    auto report = [reported, answered = std::move(answered)](std::optional<long> status) {
        if (!reported->exchange(true)) answered(status);
    };
    schedule(watchPostLimit, [report](RemoteGateway&) { report(std::nullopt); });
    options_.transport({std::move(request)}, [report](std::size_t, std::optional<long> status) { report(status); });
}

void RemoteGateway::handleSleep(bool shuttingDown, std::function<void()> completion) {
    std::weak_ptr<RemoteGateway> weak = weak_from_this();
    queue_->post([weak, shuttingDown, completion = std::move(completion)]() mutable {
        std::shared_ptr<RemoteGateway> self = weak.lock();
        if (self) ++self->sleeps_;
        const std::optional<std::string> pause = self ? self->options_.watchdog->pause(shuttingDown) : std::nullopt;
        if (!pause) {
            if (completion) completion();
            return;
        }
        if (self->relay_) self->relay_->pipe->sendText(*pause);
        auto done = std::make_shared<std::function<void()>>(std::move(completion));
        self->postWatch(*pause, [done, queue = std::weak_ptr<LinkQueue>(self->queue_)](std::optional<long>) {
            std::shared_ptr<LinkQueue> q = queue.lock();
            if (q) q->post([done] {
                if (*done) (*done)();
            });
        });
    });
}

void RemoteGateway::handleWake() {
    std::weak_ptr<RemoteGateway> weak = weak_from_this();
    queue_->post([weak] {
        std::shared_ptr<RemoteGateway> self = weak.lock();
        if (!self) return;
        // Until then the watch stays paused: no check-in goes out while the network comes back.
        const std::uint64_t sleeps = self->sleeps_;
        self->schedule(self->wakeSettle, [sleeps](RemoteGateway& gateway) {
            if (gateway.sleeps_ != sleeps) return;  // the wake after the later sleep does it
            gateway.options_.watchdog->resume();
            if (gateway.stepping_ && gateway.relayConnected_) gateway.watchStep();
        });
    });
}

}  // namespace Term
