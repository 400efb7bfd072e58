// The host's clients: taking connections, the table's places, and a client's frames and
// end. Anything of the owner's may connect, and nothing it does with its connections
// keeps the others out: one that does not speak in time goes, and a full table makes room
// by closing a connection that is not in use, or one that leaves what it is sent unread,
// before it turns a newcomer away.

#include "TermCore/Host/TermHost.hpp"
#include "TermCore/Host/TermSession.hpp"

#include <cerrno>
#include <malloc.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Term {

using namespace std::chrono_literals;

namespace {
// Connections taken in one turn of the loop: those taken before are read between turns, so
// a stream of new ones cannot push out a client before it has been heard.
constexpr int acceptTurn = 64;
// How long the host takes no connection when it has nothing to take one with and no
// client can make room.
constexpr auto acceptPause = 100ms;
}  // namespace

std::size_t TermHost::clientCount() {
    std::size_t count = 0;
    loop_->sync([&] { count = clients_.size(); });
    return count;
}

void TermHost::accept() {
    for (int taken = 0; taken < acceptTurn;) {
        // A full table makes room before a waiting newcomer is taken. When none can go yet
        // but a client's unread bytes come due soon, the newcomer waits for that, untaken.
        if (clients_.size() >= clientCeiling_ && connectionWaiting() && !makeRoom()) {
            if (waitForRoom()) {
                pauseAccepting();
                return;
            }
        } else {
            waitingForRoom_.reset();
        }
        int fd = ::accept4(listener_.fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR) continue;
            // The listener stays readable while a connection waits: with nothing to take
            // it with, the loop would spin on it.
            if (errno == EMFILE || errno == ENFILE) {
                // Said also when no connection waits: then there is nothing to make room for.
                if (!connectionWaiting()) return;
                if (closeOldestUnheard()) continue;
                pauseAccepting();
            } else if (errno == ENOBUFS || errno == ENOMEM) {
                pauseAccepting();
            }
            return;
        }
        ++taken;
        // Only this user's own processes are served; the check is on the peer's
        // credentials, not on the file's permissions, which a privileged peer passes.
        ucred peer{};
        socklen_t size = sizeof peer;
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::getuid()) {
            ::close(fd);
            continue;
        }
        // Far more clients than any use makes: one more would only take the host's memory
        // and descriptors.
        if (clients_.size() >= clientCeiling_ && !makeRoom()) {
            ::close(fd);
            continue;
        }
        addClient(fd);
    }
}

bool TermHost::connectionWaiting() const {
    pollfd listening{listener_.fd, POLLIN, 0};
    return ::poll(&listening, 1, 0) == 1 && (listening.revents & POLLIN) != 0;
}

void TermHost::pauseAccepting() {
    if (!listening_ || acceptPaused_) return;
    acceptPaused_ = true;
    loop_->unwatch(listener_.fd);
    loop_->after(acceptPause, [this] {
        acceptPaused_ = false;
        if (listening_) loop_->watch(listener_.fd, EPOLLIN, [this](std::uint32_t) { accept(); });
    });
}

bool TermHost::closeOldestUnheard() {
    if (unheard_.empty()) return false;
    Client* oldest = unheard_.front();
    unheard_.pop_front();
    oldest->unheard.reset();
    // Its close handler takes it out of the table at once.
    oldest->connection->close();
    return true;
}

bool TermHost::waitForRoom() {
    const auto now = EventLoop::Clock::now();
    if (!unreadComingDue()) {
        waitingForRoom_.reset();
        return false;
    }
    if (!waitingForRoom_) waitingForRoom_ = now;
    // At most one grace: bytes that keep coming to clients that read them never come due.
    if (now - *waitingForRoom_ <= unreadGrace) return true;
    waitingForRoom_.reset();
    return false;
}

TermHost::Client* TermHost::longestUnread() const {
    const auto now = EventLoop::Clock::now();
    Client* chosen = nullptr;
    EventLoop::Clock::time_point chosenSince{};
    for (const auto& [key, client] : clients_) {
        const auto since = client->connection->unreadSince();
        if (!since || now - *since < unreadGrace) continue;
        if (chosen == nullptr || *since < chosenSince) {
            chosen = client.get();
            chosenSince = *since;
        }
    }
    return chosen;
}

bool TermHost::unreadComingDue() const {
    for (const auto& [key, client] : clients_)
        if (client->connection->unreadSince()) return true;
    return false;
}

bool TermHost::makeRoom() {
    if (closeOldestUnheard()) return true;
    // A client that does not take what it is sent goes next, attached or not: it is the
    // one not served anyway.
    if (Client* unread = longestUnread()) {
        unread->connection->close();
        return true;
    }
    // Of the clients attached to nothing, one that never said who it is goes before one
    // that did (the windows, the gateway and the tools all say "hello"), the quietest first.
    auto before = [](const Client& a, const Client& b) {
        const bool aNamed = a.name != "?", bNamed = b.name != "?";
        return aNamed != bNamed ? bNamed : a.lastHeard < b.lastHeard;
    };
    Client* leaving = nullptr;
    for (const auto& [key, client] : clients_)
        if (client->attached.empty() && (leaving == nullptr || before(*client, *leaving))) leaving = client.get();
    if (leaving == nullptr) return false;
    leaving->connection->close();
    return true;
}

void TermHost::addClient(int fd) {
    auto owned = std::make_unique<Client>();
    Client* client = owned.get();
    client->connection = TermConnection::make(fd, *loop_);
    client->connection->readLimits = {frameDeadline, unfinished_};
    client->connection->unsent = unsent_;
    client->lastHeard = EventLoop::Clock::now();
    client->unheard = unheard_.insert(unheard_.end(), client);
    clients_[client] = std::move(owned);
    client->connection->onFrame = [this, client](TermFrame frame) { clientFrame(client, std::move(frame)); };
    client->connection->onClose = [this, client] { clientClosed(client); };
    if (unheardTimer_ == 0) unheardTimer_ = loop_->after(firstFrameDeadline, [this] { closeUnheard(); });
    client->connection->start();
}

void TermHost::heard(Client& client) {
    client.lastHeard = EventLoop::Clock::now();
    if (!client.unheard) return;
    unheard_.erase(*client.unheard);
    client.unheard.reset();
}

void TermHost::closeUnheard() {
    unheardTimer_ = 0;
    const auto now = EventLoop::Clock::now();
    while (!unheard_.empty() && now - unheard_.front()->lastHeard >= firstFrameDeadline) closeOldestUnheard();
    if (unheard_.empty()) return;
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(unheard_.front()->lastHeard + firstFrameDeadline - now);
    unheardTimer_ = loop_->after(wait, [this] { closeUnheard(); });
}

void TermHost::clientFrame(Client* client, TermFrame frame) {
    if (!clients_.count(client)) return;
    heard(*client);
    switch (frame.kind) {
    case TermFrame::Kind::control: request(*client, frame.message); break;
    case TermFrame::Kind::input: {
        Session* s = session(frame.session);
        if (s == nullptr || !client->attached.count(frame.session)) return;
        if (client->name == "remote" && onRemoteInput) onRemoteInput(s->id, s->startCommand, frame.bytes);
        s->input(frame.bytes);
        break;
    }
    case TermFrame::Kind::output: break;
    }
}

void TermHost::clientClosed(Client* client) {
    auto run = [this, client] {
        auto it = clients_.find(client);
        if (it == clients_.end()) return;
        if (client->unheard) unheard_.erase(*client->unheard);
        client->unheard.reset();
        for (const auto& id : it->second->attached)
            if (Session* s = session(id)) --s->clients;
        // The client (and its connection, whose close() may be what called us) goes
        // away after this round of the loop.
        std::shared_ptr<Client> gone(std::move(it->second));
        clients_.erase(it);
        loop_->post([gone] {});
        idleSince_ = Clock::now();
        trimSoon();
    };
    if (loop_->onLoopThread()) run();
    else loop_->post(run);
}

void TermHost::trimSoon() {
    // The allocator keeps what is freed for later: clients that leave with much unsent,
    // or the links beside the host that relay to them, would leave it that much larger for
    // good. What the heap holds free, all arenas together, goes back once they are gone.
    constexpr std::size_t worthTrimming = 4 * 1024 * 1024;
    if (trimPending_) return;
    trimPending_ = true;
    loop_->after(200ms, [this] {
        trimPending_ = false;
        if (::mallinfo2().fordblks >= worthTrimming) ::malloc_trim(0);
    });
}

}  // namespace Term
