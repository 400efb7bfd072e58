// The screen streams of the link to a paired Mac: the probe, the loopback listener and its viewers.

#include "RemoteCore/MacPeer.hpp"

#include "RemoteCore/LinkLog.hpp"
#include "RemoteCore/ScreenStreams.hpp"
#include "RemoteCore/TcpListener.hpp"
#include "RemoteCore/Wire/RemotePayload.hpp"

namespace Remote {

namespace {

// How long a probe may go unanswered before its caller gets `unknown`.
constexpr std::chrono::milliseconds probeDeadline{15'000};
// How long the listener is kept open while no stream runs.
constexpr std::chrono::milliseconds screenIdleTime{60'000};

}  // namespace

// Streams outlive the listener that took them, so either one counts. `screen_` is dereferenced
// unchecked and must exist from construction on.
bool MacPeer::screenActive() const { return screenListener_ || !screen_->empty(); }

void MacPeer::openScreen(ScreenAnswer answer) {
    // Without a connection the answer comes at once, before this call returns.
    if (state_.kind != State::Kind::connected) {
        answer(std::nullopt, RemoteScreen::Refusal::unknown);
        return;
    }
    // One probe is kept at a time: an earlier caller still waiting is answered before its slot is
    // taken.
    if (screenProbe_) answerProbe(RemoteScreen::Refusal::unknown);
    const std::string probeID = RemoteScreen::newProbeID();
    screenProbe_.emplace(probeID, std::move(answer));
    sendControl(RemotePayload::bare("screen.open", probeID));
    // This timer is never cancelled, so it carries the probe's id. If probe A is answered after 1
    // second and B is asked at 10 seconds, A's timer at 15 seconds finds B's id and leaves it
    // alone.
    around_.scheduler->after(probeDeadline, [weak = weak_from_this(), main = around_.main, probeID] {
        main([weak, probeID] {
            if (auto self = weak.lock()) self->probeTimedOut(probeID);
        });
    });
}

void MacPeer::answerProbe(std::optional<RemoteScreen::Refusal> refusal) {
    if (!screenProbe_) return;
    // The slot is emptied before the callback runs, so the caller is answered once and may open a
    // new probe from inside its answer.
    ScreenAnswer answer = std::move(screenProbe_->second);
    screenProbe_.reset();
    probeAnswered(refusal, answer);
}

void MacPeer::probeTimedOut(const std::string& probeID) {
    if (screenProbe_ && screenProbe_->first == probeID) answerProbe(RemoteScreen::Refusal::unknown);
}

// Probes and streams share the same ops and are told apart by the session id. For the probe's id,
// anything but "screen.opened" counts as a refusal; for other ids only "screen.closed" has an
// effect.
void MacPeer::handleScreenReply(const Term::TermMessage& message) {
    if (!message.session) return;
    if (screenProbe_ && screenProbe_->first == *message.session) {
        if (message.op == "screen.opened") answerProbe(std::nullopt);
        else answerProbe(RemoteScreen::refusalOf(message.error));
        return;
    }
    if (message.op == "screen.closed") {
        screen_->remove(*message.session);
        scheduleScreenIdle();
    }
}

void MacPeer::probeAnswered(std::optional<RemoteScreen::Refusal> refusal, const ScreenAnswer& answer) {
    if (refusal) {
        answer(std::nullopt, refusal);
        return;
    }
    // A listener that has told its port is shared: a second caller gets the same port.
    if (screenListener_ && screenListenerReady_) {
        answer(screenListener_->port(), std::nullopt);
        return;
    }
    startScreenListener(answer);
}

void MacPeer::startScreenListener(ScreenAnswer answer) {
    // A second successful probe while the first listener is still starting: the first caller is
    // answered `unknown` and its listener goes, so no listener is left without an owner.
    if (screenWaiting_) {
        // A moved-from std::function has an unspecified state, so the field is emptied explicitly;
        // later code tests it to see whether someone waits.
        ScreenAnswer first = std::move(screenWaiting_);
        screenWaiting_ = nullptr;
        closeScreenListener();
        first(std::nullopt, RemoteScreen::Refusal::unknown);
    }
    std::shared_ptr<ScreenListener> listener;
    try {
        listener = ScreenListener::make(queue_, around_.procRoot, *around_.viewerUid);
    } catch (const ListenError& e) {
        linkLog(std::string("screen listener not opened: ") + e.what());
        answer(std::nullopt, RemoteScreen::Refusal::unknown);
        return;
    }
    screenWaiting_ = std::move(answer);
    // Weak, since a listener whose own callback held a strong reference to it would keep itself
    // alive.
    std::weak_ptr<ScreenListener> weakListener = listener;
    listener->start([weak = weak_from_this(), main = around_.main, weakListener](std::shared_ptr<ScreenViewer> viewer) {
        main([weak, weakListener, viewer] {
            auto self = weak.lock();
            // The viewer may reach the main thread after its listener was closed or replaced, and
            // is then cancelled. The null test matters: with both listeners gone, two null
            // pointers would compare equal.
            if (self && self->screenListener_ && self->screenListener_ == weakListener.lock()) self->acceptViewer(viewer);
            else viewer->cancel();
        });
    });
    // Set before the ready notice is posted, because listenerChanged ignores any listener but the
    // current one.
    screenListener_ = listener;
    screenListenerReady_ = false;
    // The socket listens once made; it tells its port on the main thread as a listener that became ready.
    onMain([listener](MacPeer& self) { self.listenerChanged(true, listener); });
}

void MacPeer::listenerChanged(bool ready, const std::shared_ptr<ScreenListener>& listener) {
    if (ready) {
        if (listener != screenListener_) return;  // replaced or closed before it was ready
        screenListenerReady_ = true;
        if (ScreenAnswer waiting = std::exchange(screenWaiting_, nullptr)) waiting(listener->port(), std::nullopt);
        // The idle time starts already here, so a listener to which no viewer connects closes too.
        scheduleScreenIdle();
        return;
    }
    if (ScreenAnswer waiting = std::exchange(screenWaiting_, nullptr)) waiting(std::nullopt, RemoteScreen::Refusal::unknown);
    if (screenListener_ == listener) closeScreenListener();
}

void MacPeer::acceptViewer(std::shared_ptr<ScreenViewer> viewer) {
    if (!channel_) {
        viewer->cancel();
        return;
    }
    // A running stream keeps the listener open; the countdown starts afresh once the last stream
    // is gone.
    invalidate(screenIdle_);
    const std::string streamID = RemoteScreen::newStreamID();
    screen_->add(streamID, viewer, [weak = weak_from_this(), main = around_.main, streamID] {
        main([weak, streamID] {
            if (auto self = weak.lock()) self->viewerEnded(streamID);
        });
    });
    // Goes out before pumping starts, so the announcement is handed to the channel ahead of the
    // stream's bytes.
    sendControl(RemotePayload::bare("screen.open", streamID));
    // The viewer's bytes flow at once: the link does not wait for the Mac to acknowledge the stream.
    screen_->pump(streamID, viewer);
}

void MacPeer::viewerEnded(const std::string& streamID) {
    sendControl(RemotePayload::bare("screen.close", streamID));
    scheduleScreenIdle();
}

// Has no effect while a stream remains: of two viewers, only the end of the second starts the
// countdown.
void MacPeer::scheduleScreenIdle() {
    if (!screen_->empty()) return;
    schedule(&MacPeer::screenIdle_, screenIdleTime, &MacPeer::screenIdleFired);
}

void MacPeer::screenIdleFired() {
    if (!screen_->empty()) return;
    closeScreenListener();
    // Told only on an idle close; stopScreens and a replaced listener do not report it.
    if (screenEnded) screenEnded();
}

// Leaves running streams and a waiting answer untouched; callers deal with those themselves. May
// be called with no listener open.
void MacPeer::closeScreenListener() {
    if (screenListener_) screenListener_->cancel();
    screenListener_.reset();
    screenListenerReady_ = false;
}

void MacPeer::stopScreens() {
    invalidate(screenIdle_);
    closeScreenListener();
    // The streams end without their viewers' end being reported: no "screen.close" goes out.
    screen_->removeAll();
    // The pending callers are answered last, so their callbacks find the listener and the streams
    // already gone.
    answerProbe(RemoteScreen::Refusal::unknown);
    if (ScreenAnswer waiting = std::exchange(screenWaiting_, nullptr)) waiting(std::nullopt, RemoteScreen::Refusal::unknown);
}

}  // namespace Remote
