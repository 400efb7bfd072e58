// What the gateway does with one link's events: bridges it to the session host, routes the
// device's requests and cleans up when the link ends.

#include "TermCore/Gateway/RemoteGateway.hpp"

#include "LinkCore/RemoteIdentity.hpp"
#include "RemoteCore/LinkLog.hpp"
#include "RemoteCore/LinkQueue.hpp"
#include "RemoteCore/UrlText.hpp"
#include "RemoteCore/Wire/RemoteActions.hpp"
#include "RemoteCore/Wire/RemoteOp.hpp"
#include "RemoteCore/Wire/RemotePayload.hpp"
#include "RemoteCore/Wire/RemoteScreen.hpp"
#include "TermCore/Gateway/AnswerWorkers.hpp"
#include "TermCore/Gateway/RemoteGatewayLink.hpp"
#include "TermCore/Runners/RunnerHost.hpp"
#include "VantorCore/Text/AppLanguage.hpp"

using namespace Remote;

namespace Term {

namespace {

TermMessage errorMessage(std::string text) {
    TermMessage m = controlMessage(std::string(RemoteOp::error));
    m.error = std::move(text);
    return m;
}

RemoteResult result(bool ok, const char* en, const char* ru, const char* he) {
    RemoteResult r;
    r.ok = ok;
    r.message = en;
    r.messageRu = ru;
    r.messageHe = he;
    return r;
}

// The bytes of a job run for a paired machine travel under "job:" ids of at most 100 characters.
bool isRunnerStream(std::string_view id) { return id.starts_with("job:") && id.size() <= 100; }

PushMessage testPush(AppLanguage language, const std::string& macName) {
    std::string body;
    switch (language) {
    case AppLanguage::en: body = "Test: notifications from " + macName + " arrive."; break;
    case AppLanguage::ru: body = "Проверка: уведомления от " + macName + " приходят."; break;
    case AppLanguage::he: body = Language::rtlMarked("בדיקה: ההתראות מ-" + macName + " מגיעות."); break;
    }
    return PushMessage{"test", "Tavrin Kelvane", std::move(body), std::nullopt, std::nullopt};
}

}  // namespace

// The paired device holding `key`, as the services are told of it.
RemoteGateway::Asker RemoteGateway::askerOf(const std::string& key, bool relayed) {
    for (const RemoteIdentity::Device& device : RemoteIdentity::devices())
        if (device.key.raw == key) return Asker{device.id(), device.name, relayed};
    // A key that is not among the paired devices gives an asker with empty id and name, but still
    // says whether it came through the relay.
    return Asker{{}, {}, relayed};
}

// The device list is asked afresh on each call, so a revocation takes effect without anyone
// telling the link.
bool RemoteGateway::stillPaired(const Link& link) const {
    if (link.key.empty()) return false;
    for (const RemoteIdentity::Device& device : RemoteIdentity::devices())
        if (device.key.raw == link.key) return true;
    return false;
}

// Gives the link its own connection to the session host. Without a host the link is of no use to
// the device and is closed.
void RemoteGateway::linkReady(Link& link) {
    link.ready = true;
    std::shared_ptr<TermConnection> local = TermConnection::connect(socketPath_, *hostLoop_);
    if (!local) {
        link.channel->close();
        told();
        return;
    }
    std::weak_ptr<RemoteGateway> weak = weak_from_this();
    std::weak_ptr<Link> weakLink = links_[&link];
    std::weak_ptr<LinkQueue> queue = queue_;
    // The callback hands the frame to the queue, where link state is handled. It holds weak
    // references because the link owns this connection: a strong one would be a cycle that keeps
    // both alive.
    local->onFrame = [weak, weakLink, queue](TermFrame frame) {
        if (std::shared_ptr<LinkQueue> q = queue.lock())
            q->post([weak, weakLink, frame = std::move(frame)]() mutable {
                std::shared_ptr<RemoteGateway> self = weak.lock();
                std::shared_ptr<Link> l = weakLink.lock();
                if (self && l && self->links_.count(l.get())) self->hostFrame(*l, std::move(frame));
            });
    };
    local->onClose = [weakLink, queue] {
        // The session host went away: so does the device's link.
        if (std::shared_ptr<LinkQueue> q = queue.lock())
            q->post([weakLink] {
                if (std::shared_ptr<Link> l = weakLink.lock()) l->channel->close();
            });
    };
    if (link.local) link.local->close();
    link.local = local;
    // Started after the callbacks are set and link.local is assigned, so the first frame from the
    // host finds both in place.
    local->start();
    TermMessage hello = controlMessage("hello");
    hello.client = "remote";
    local->send(TermFrame::control(hello));
    told();
}

// Ends what hangs on the link: screen tunnels, requests not yet started, pending creations, the
// host connection and runner work. Jobs already on a worker are not stopped; their results are
// dropped when they find the link gone from links_.
void RemoteGateway::linkClosed(Link& link) {
    for (auto& [id, tunnel] : link.screens) tunnel->close();
    link.waiting.clear();
    link.creations.clear();
    link.hostWaitArmed = false;
    // Outdates a host wait that is still scheduled.
    ++link.hostWaitGeneration;
    if (link.local) link.local->close();
    if (runnerHost) runnerHost->linkClosed(link.channel);
    // `link` lives in the record that links_ owns, so erasing it outright would destroy the object
    // this method and its caller are using. A second call finds no record and stops here, so the
    // end is told once.
    auto it = links_.find(&link);
    if (it == links_.end()) return;
    // The record goes once this event has been told.
    queue_->post([kept = std::move(it->second)] {});
    links_.erase(it);
    told();
}

// Passes a host frame on to the device. The kind of frame is worked out first, because the send
// moves it away. An error that names a session concerns an existing terminal and is not counted as
// the answer to a creation.
void RemoteGateway::hostFrame(Link& link, TermFrame frame) {
    const bool answersCreation = frame.kind == TermFrame::Kind::control &&
                                 (frame.message.op == "created" || (frame.message.op == RemoteOp::error &&
                                                                    !frame.message.session));
    // The host's answer goes out before hostAnswered, which may release an answer for the device
    // that has to come after it.
    link.channel->send(std::move(frame));
    if (answersCreation) hostAnswered(link);
}

void RemoteGateway::toHost(Link& link, const TermFrame& frame) {
    if (link.local) link.local->send(frame);  // without a connection: dropped
}

void RemoteGateway::reply(Link& link, const TermMessage& message) {
    link.channel->send(TermFrame::control(message));
}

// Routes one frame from the device. The checks come first (proof of keys, pairing, the home
// network rule for runners), then input and output bytes by stream, then control messages by op.
void RemoteGateway::linkFrame(Link& link, TermFrame frame) {
    // A frame decrypted: the device holds the handshake's keys, not just a copy of its
    // first message.
    if (!prove(link)) return;
    const bool screenBytes = frame.kind == TermFrame::Kind::input && RemoteScreen::isStreamID(frame.session);
    // A revoked device is cut off at its next request, not at the next step.
    if (!screenBytes && !stillPaired(link)) {
        link.channel->close();
        return;
    }
    if (link.relayed) {
        // Both halves of runner traffic are covered, the control ops and the bytes under "job:"
        // ids, so neither reaches the runner host through the relay.
        const bool runnerTraffic = (frame.kind == TermFrame::Kind::control && RemoteOp::isRunner(frame.message.op)) ||
                                   (frame.kind == TermFrame::Kind::input && isRunnerStream(frame.session));
        if (runnerTraffic) {
            reply(link, errorMessage("runner: home network only"));
            return;
        }
    }
    if (frame.kind == TermFrame::Kind::input) {
        if (screenBytes) {
            if (auto it = link.screens.find(frame.session); it != link.screens.end())
                it->second->deliver(std::move(frame.bytes));
            return;  // bytes for a stream that is not open are dropped
        }
        if (isRunnerStream(frame.session)) {
            // Without a runner host the bytes are dropped.
            if (runnerHost) runnerHost->receiveBytes(frame.session, std::move(frame.bytes), link.key);
            return;
        }
        toHost(link, frame);
        return;
    }
    if (frame.kind == TermFrame::Kind::output) {
        toHost(link, frame);
        return;
    }
    const TermMessage& message = frame.message;
    // A view into the frame's own message: the frame must not be moved while `op` is still being
    // compared.
    const std::string_view op = message.op;
    if (RemoteOp::isRunner(op)) {
        if (runnerHost) runnerHost->handle(message, link.channel, link.key);
        else reply(link, errorMessage("unknown op " + message.op));
    } else if (op == RemoteOp::screenOpen || op == RemoteOp::screenClose) {
        handleScreen(link, message);
    } else if (op == RemoteOp::pushRegister || op == RemoteOp::pushTest) {
        handlePush(link, message);
    } else if (op == RemoteOp::quilloOpen) {
        openQuillo(link, message);
    } else if (op == RemoteOp::quilloNew) {
        newQuillo(link, message);
    } else if (op == "create") {
        // Not sent straight to the host, so that it keeps its place among the link's other
        // creations.
        create(link, message);
    } else if (op.starts_with("vantor.")) {
        answerService(link, message);
    } else {
        // Any other op goes to the host unchanged. An op the gateway is to answer itself therefore
        // needs a branch above this one.
        toHost(link, frame);
    }
}

// Answers a "vantor." request on a worker, with at most `answersInFlight` running per link. The
// others wait in link.waiting, and a full waiting list closes the link. Answers may finish in
// another order than the requests came.
void RemoteGateway::answerService(Link& link, TermMessage message) {
    if (link.answering < answersInFlight) {
        ++link.answering;
        std::weak_ptr<RemoteGateway> weak = weak_from_this();
        std::weak_ptr<Link> weakLink = links_[&link];
        // The worker holds neither the gateway nor the link: they may go while it works.
        workers_->post([weak, weakLink, services = services, servicesFrom = servicesFrom,
                        queue = std::weak_ptr<LinkQueue>(queue_), key = link.key, relayed = link.relayed,
                        message = std::move(message)] {
            std::optional<TermMessage> answer;
            try {
                // servicesFrom, which is told who asks, is preferred when both callbacks are set.
                // The asker is looked up on the worker, when the request is answered, not when it
                // arrived.
                if (servicesFrom) answer = servicesFrom(message, askerOf(key, relayed));
                else if (services) answer = services(message);
            } catch (const std::exception& e) {
                linkLog("answer to " + message.op + " failed: " + e.what());
            }
            // A service that gives no answer and one that throws look the same to the device; the
            // log alone has the exception's text.
            if (!answer) answer = errorMessage("unknown op " + message.op);
            std::shared_ptr<LinkQueue> q = queue.lock();
            if (!q) return;
            q->post([weak, weakLink, answer = std::move(*answer)] {
                std::shared_ptr<RemoteGateway> gateway = weak.lock();
                std::shared_ptr<Link> l = weakLink.lock();
                if (!gateway || !l || !gateway->links_.count(l.get())) return;
                // The slot is given back before nextAnswers, which would otherwise still count
                // this request and might start nothing.
                --l->answering;
                gateway->reply(*l, answer);
                gateway->nextAnswers(*l);
            });
        });
        return;
    }
    if (link.waiting.size() >= waitingAnswers) {
        linkLog("a device asked for more than " + std::to_string(waitingAnswers) + " answers at once; its link is closed");
        // With the list emptied, answers that finish later find nothing more to start on this
        // link.
        link.waiting.clear();
        link.channel->close();
        return;
    }
    link.waiting.push_back(std::move(message));
}

// Starts waiting requests, oldest first, while slots are free. The loop has just seen a free slot,
// so answerService starts the request and does not put it back at the end. Since slots are filled
// here before a new frame is handled, a newcomer does not pass those waiting.
void RemoteGateway::nextAnswers(Link& link) {
    while (link.answering < answersInFlight && !link.waiting.empty()) {
        TermMessage next = std::move(link.waiting.front());
        link.waiting.pop_front();
        answerService(link, std::move(next));
    }
}

// A registration is answered right away. A test is answered later, when it is known how many
// notifications were accepted.
void RemoteGateway::handlePush(Link& link, const TermMessage& message) {
    if (message.op == RemoteOp::pushRegister) {
        std::optional<RemotePushRegistration> registration = RemotePayload::payload<RemotePushRegistration>(message);
        if (!registration || link.key.empty()) return;
        // Read before the registration is moved away on the next line. An empty token means the
        // device turns notifications off, and that is passed on and confirmed like a registration.
        const bool on = !registration->token.empty();
        PushNotifier::registerDevice(std::move(*registration), base64URLEncoded(link.key));
        reply(link, RemotePayload::message(RemoteOp::pushRegister,
                                           on ? result(true, "Notifications on", "Уведомления включены", "ההתראות פועלות")
                                              : result(true, "Notifications off", "Уведомления выключены",
                                                       "ההתראות כבויות")));
        return;
    }
    std::weak_ptr<RemoteGateway> weak = weak_from_this();
    std::weak_ptr<Link> weakLink = links_[&link];
    const std::string macName = RemoteIdentity::deviceName();
    // The text is made by a callback per language, so the sender can ask for the wording it needs.
    // The Mac's name is fetched beforehand and copied in.
    PushNotifier::sendCounted(
        "test", std::nullopt, {}, [macName](AppLanguage language) { return testPush(language, macName); },
        [weak, weakLink, queue = queue_](std::size_t accepted) {
            // The count may arrive on another thread and after the link has ended, so the reply
            // goes through the queue and the link is looked up again. One accepted notification is
            // enough for success; 0 gives the explanation about the relay.
            queue->post([weak, weakLink, accepted] {
                std::shared_ptr<RemoteGateway> self = weak.lock();
                std::shared_ptr<Link> l = weakLink.lock();
                if (!self || !l || !self->links_.count(l.get())) return;
                self->reply(
                    *l, RemotePayload::message(
                            RemoteOp::pushTest,
                            accepted >= 1
                                ? result(true, "Test notification sent", "Проверочное уведомление отправлено",
                                         "נשלחה התראת בדיקה")
                                : result(false,
                                         "The relay did not take the notification (remote access off, or "
                                         "notifications not set up on the relay yet)",
                                         "Ретранслятор не принял уведомление (удалённый доступ выключен или "
                                         "уведомления на ретрансляторе ещё не настроены)",
                                         "הממסר לא קיבל את ההתראה (הגישה מרחוק כבויה או שההתראות בממסר עדיין לא "
                                         "הוגדרו)")));
            });
        },
        options_.transport);
}

}  // namespace Term
