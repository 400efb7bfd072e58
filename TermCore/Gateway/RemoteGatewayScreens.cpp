// A device's screen streams: each joins the stream to the local screen-sharing server
// (ScreenTunnel). A device views the screen only while remote access is on and it is among
// the screen viewers; it has at most 2 streams (probes aside) and 8 in all. A probe only
// tells whether viewing would work: it is answered "screen.opened" and closed at once. Opened
// streams are written to the action log ("screen_open", "screen_close").

#include "TermCore/Gateway/RemoteGateway.hpp"

#include "LinkCore/RemoteIdentity.hpp"
#include "RemoteCore/LinkQueue.hpp"
#include "RemoteCore/UrlText.hpp"
#include "RemoteCore/Wire/RemoteOp.hpp"
#include "TermCore/Gateway/RemoteGatewayLink.hpp"
#include "VantorCore/Store/ActionLog.hpp"

using namespace Remote;

namespace Term {

namespace {

constexpr std::size_t streamsPerDevice = 2;  // probes aside
constexpr std::size_t streamsInAll = 8;

TermMessage screenClosed(const std::string& id, std::optional<RemoteScreen::Refusal> refusal) {
    TermMessage m = controlMessage(std::string(RemoteOp::screenClosed), id);
    if (refusal) m.error = std::string(RemoteScreen::rawValue(*refusal));
    return m;
}

void logScreen(const char* kind, const std::string& device, const std::string& id) {
    VantorStore::log(VantorStore::Action{Clock::now(), "remote", kind, 0, device, id});
}

}  // namespace

void RemoteGateway::handleScreen(Link& link, const TermMessage& message) {
    if (!message.session || !RemoteScreen::isStreamID(*message.session)) return;
    const std::string& id = *message.session;
    if (message.op == RemoteOp::screenClose) {
        if (auto it = link.screens.find(id); it != link.screens.end()) it->second->close();
        return;
    }
    if (!RemoteIdentity::isEnabled() || !RemoteIdentity::screenAllowedForKey(link.key)) {
        reply(link, screenClosed(id, RemoteScreen::Refusal::notAllowed));
        return;
    }
    std::size_t streams = 0;
    for (const auto& [open, tunnel] : link.screens)
        if (!RemoteScreen::isProbe(open)) ++streams;
    if (link.screens.count(id) || streams >= streamsPerDevice || link.screens.size() >= streamsInAll) {
        reply(link, screenClosed(id, RemoteScreen::Refusal::busy));
        return;
    }
    openScreen(link, id);
}

void RemoteGateway::openScreen(Link& link, const std::string& id) {
    const std::string device = RemoteIdentity::deviceNameForKey(link.key);
    std::optional<std::string> keyText;
    for (const RemoteIdentity::Device& d : RemoteIdentity::devices())
        if (d.key.raw == link.key) keyText = d.id();
    std::weak_ptr<RemoteGateway> weak = weak_from_this();
    std::weak_ptr<Link> weakLink = links_[&link];
    auto send = [weak, weakLink](TermFrame frame, std::function<void()> completion) {
        std::shared_ptr<RemoteGateway> self = weak.lock();
        std::shared_ptr<Link> l = weakLink.lock();
        if (!self || !l || !self->links_.count(l.get())) {
            completion();
            return;
        }
        l->channel->send(std::move(frame), std::move(completion));
    };
    ScreenTunnel::Options options;
    options.port = options_.screenPort;
    std::shared_ptr<ScreenTunnel> tunnel = ScreenTunnel::make(id, queue_, send, options);
    const bool probe = RemoteScreen::isProbe(id);
    tunnel->onOpen = [weak, weakLink, id, probe, device, keyText] {
        std::shared_ptr<RemoteGateway> self = weak.lock();
        std::shared_ptr<Link> l = weakLink.lock();
        if (!self || !l || !self->links_.count(l.get())) return;
        self->reply(*l, controlMessage(std::string(RemoteOp::screenOpened), id));
        auto it = l->screens.find(id);
        if (probe) {
            if (it != l->screens.end()) it->second->close();
            return;
        }
        logScreen("screen_open", device, id);
        if (self->screenBeacon.opened) self->screenBeacon.opened(id, device, self->options_.now());
        if (self->onScreenOpened) self->onScreenOpened(device, keyText);
    };
    tunnel->onClose = [weak, weakLink, id, probe, device](std::optional<RemoteScreen::Refusal> refusal, bool opened) {
        std::shared_ptr<RemoteGateway> self = weak.lock();
        if (!self) return;
        // The end is told also when the link went first: its end closed the stream.
        if (opened && !probe) {
            logScreen("screen_close", device, id);
            if (self->screenBeacon.closed) self->screenBeacon.closed(id);
        }
        // The table changes in a step of its own, never while something walks it.
        self->queue_->post([weak, weakLink, id, refusal, opened] {
            std::shared_ptr<RemoteGateway> gateway = weak.lock();
            std::shared_ptr<Link> link = weakLink.lock();
            if (gateway && link) gateway->screenEnded(*link, id, refusal, opened);
        });
    };
    link.screens[id] = tunnel;
    tunnel->start();
}

void RemoteGateway::screenEnded(Link& link, const std::string& id, std::optional<RemoteScreen::Refusal> refusal,
                                bool opened) {
    const bool probe = RemoteScreen::isProbe(id);
    auto it = link.screens.find(id);
    if (it == link.screens.end()) return;
    // The tunnel goes once this step is done.
    queue_->post([gone = std::move(it->second)] {});
    link.screens.erase(it);
    if (!(probe && opened) && links_.count(&link)) reply(link, screenClosed(id, refusal));
}

void RemoteGateway::screenSweep(bool enabled) {
    std::set<std::string> allowed;
    if (enabled) allowed = RemoteIdentity::screenIDs();
    for (auto& [id, link] : links_) {
        if (link->screens.empty()) continue;
        if (allowed.count(base64URLEncoded(link->key))) continue;
        for (auto& [stream, tunnel] : link->screens) tunnel->close();
    }
}

}  // namespace Term
