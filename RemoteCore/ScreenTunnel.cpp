/*
 * Joins one stream to a local TCP server by two loops that share a State. Server bytes go from
 * readNext through received to the owner's send, and frameSent starts the next read as a frame is
 * done with. Device bytes go from deliver into a list of strings that writeNext empties one at a
 * time. A refusal, an error, an overflow or a close goes through end, whose finished flag stops
 * the handlers still to come. The State outlives the tunnel while a handler holds it.
 */
#include "RemoteCore/ScreenTunnel.hpp"

#include "Platform/ProcSockets.hpp"
#include "RemoteCore/LinkQueueIo.hpp"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>

#include <deque>
#include <unistd.h>

namespace Remote {

namespace asio = boost::asio;
using asio::ip::tcp;

// Both tables are searched because a listener on the IPv6 wildcard address can take IPv4
// connections too. With no listener at all the answer is false, and connecting then fails by
// itself.
bool portHeldByAnotherUser(std::uint16_t port, std::uint32_t uid, const std::filesystem::path& procRoot) {
    for (const char* table : {"tcp", "tcp6"})
        for (const ProcSockets::Row& row : ProcSockets::rows(procRoot, table))
            if (row.state == ProcSockets::listen && row.localPort == port && row.uid != uid) return true;
    return false;
}

// The connection and its flags; the handlers given to Asio hold it, so it lives until the
// last of them has run. Touched on the queue only.
struct ScreenTunnel::State : std::enable_shared_from_this<ScreenTunnel::State> {
    // The parameter has been moved from by the time the socket is made, so the socket takes its
    // context from the member, which must stay declared before it.
    State(std::string id, std::shared_ptr<LinkQueue> queue, Send send, Options options)
        : id(std::move(id)), queue(std::move(queue)), send(std::move(send)), options(std::move(options)),
          socket(this->queue->io().context) {}

    std::string id;
    std::shared_ptr<LinkQueue> queue;
    Send send;
    Options options;
    tcp::socket socket;
    std::function<void()> onOpen;
    std::function<void(std::optional<RemoteScreen::Refusal>, bool)> onClose;
    // Frames given to send whose completion has not yet come back to the queue.
    int inFlight = 0;
    bool reading = false;
    bool opened = false;
    bool finished = false;
    // One buffer serves one read after another: received copies the bytes out before the next read
    // starts.
    std::string buffer = std::string(chunk, '\0');
    std::deque<std::string> toServer;  // the front one is being written
    std::size_t queued = 0;

    // The first call wins. The flag is set before the socket closes, so handlers of cancelled
    // operations find it and return.
    void end(std::optional<RemoteScreen::Refusal> refusal) {
        if (finished) return;
        finished = true;
        boost::system::error_code ignored;
        socket.close(ignored);
        toServer.clear();
        queued = 0;
        // Taken out of the State first, so what the callback captured is released when this
        // returns and not when the last handler goes.
        auto told = std::move(onClose);
        onOpen = nullptr;
        if (told) told(refusal, opened);
    }

    void connect() {
        // Checked before connecting, so no byte reaches another user's server. The owner can hear
        // of this refusal before start() has returned.
        if (portHeldByAnotherUser(options.port, ::getuid(), options.procRoot)) {
            end(RemoteScreen::Refusal::sharingOff);
            return;
        }
        const tcp::endpoint server(asio::ip::make_address_v4("127.0.0.1"), options.port);
        socket.async_connect(server, [self = shared_from_this()](const boost::system::error_code& error) {
            if (self->finished) return;
            if (error) {
                // Nothing took the connection: sharing is off.
                self->end(RemoteScreen::Refusal::sharingOff);
                return;
            }
            self->opened = true;
            boost::system::error_code ignored;
            self->socket.set_option(tcp::no_delay(true), ignored);
            if (auto open = std::move(self->onOpen)) open();
            self->readNext();
            self->writeNext();
        });
    }

    void readNext() {
        // Both received and frameSent come here, so the flag keeps two reads from sharing the
        // buffer. At 4 frames in flight no read starts, which holds the server back through TCP
        // until a frame is done with.
        if (finished || reading || inFlight >= framesInFlight) return;
        reading = true;
        socket.async_read_some(asio::buffer(buffer), [self = shared_from_this()](const boost::system::error_code& error,
                                                                                 std::size_t got) {
            self->received(error, got);
        });
    }

    void received(const boost::system::error_code& error, std::size_t got) {
        reading = false;
        if (finished) return;
        if (got > 0) {
            // Counted before the call, since the completion may run at once.
            ++inFlight;
            // The completion holds weak references, so a slow link does not keep the connection
            // alive, and it posts so that the count changes on the queue.
            std::weak_ptr<State> weak = weak_from_this();
            send(Term::TermFrame::output(id, buffer.substr(0, got)), [weak, queue = std::weak_ptr<LinkQueue>(queue)] {
                std::shared_ptr<LinkQueue> q = queue.lock();
                if (!q) return;
                q->post([weak] {
                    if (std::shared_ptr<State> self = weak.lock()) self->frameSent();
                });
            });
        }
        if (error) {
            end(std::nullopt);  // the server's end, or a failed read: an ordinary end
            return;
        }
        readNext();
    }

    void frameSent() {
        --inFlight;
        readNext();
    }

    void deliver(std::string bytes) {
        if (finished || bytes.empty()) return;
        // The sum includes the string being written. With 33,554,000 bytes waiting, 500 more make
        // 33,554,500, past the limit of 33,554,432, and the tunnel ends; exactly the limit is
        // still taken.
        queued += bytes.size();
        if (queued > largestQueued) {
            end(std::nullopt);  // the server takes nothing: the stream cannot go on
            return;
        }
        toServer.push_back(std::move(bytes));
        if (toServer.size() == 1 && opened) writeNext();
    }

    void writeNext() {
        if (finished || toServer.empty()) return;
        // The write points into the front string, which stays in place until the handler pops it;
        // appending to a deque does not move its elements.
        asio::async_write(socket, asio::buffer(toServer.front()),
                          [self = shared_from_this()](const boost::system::error_code& error, std::size_t) {
                              if (self->finished) return;
                              if (error) {
                                  self->end(std::nullopt);
                                  return;
                              }
                              self->queued -= self->toServer.front().size();
                              self->toServer.pop_front();
                              self->writeNext();
                          });
    }
};

std::shared_ptr<ScreenTunnel> ScreenTunnel::make(std::string id, std::shared_ptr<LinkQueue> queue, Send send) {
    return make(std::move(id), std::move(queue), std::move(send), Options{});
}

std::shared_ptr<ScreenTunnel> ScreenTunnel::make(std::string id, std::shared_ptr<LinkQueue> queue, Send send,
                                                 Options options) {
    return std::shared_ptr<ScreenTunnel>(new ScreenTunnel(std::move(id), std::move(queue), std::move(send), options));
}

// The id is copied before it is moved into the State, which relies on id_ being declared first.
ScreenTunnel::ScreenTunnel(std::string id, std::shared_ptr<LinkQueue> queue, Send send, Options options)
    : id_(id), state_(std::make_shared<State>(std::move(id), std::move(queue), std::move(send), std::move(options))) {}

ScreenTunnel::~ScreenTunnel() {
    // Whatever is still on its way ends quietly with the connection.
    std::shared_ptr<State> state = state_;
    // Posted because the State belongs to the queue. The callbacks are cleared before end, so an
    // owner that let go of the tunnel hears nothing more.
    state->queue->post([state] {
        state->onClose = nullptr;
        state->onOpen = nullptr;
        state->end(std::nullopt);
    });
}

void ScreenTunnel::start() {
    state_->onOpen = std::move(onOpen);
    state_->onClose = std::move(onClose);
    state_->connect();
}

void ScreenTunnel::deliver(std::string bytes) { state_->deliver(std::move(bytes)); }

void ScreenTunnel::close() {
    std::weak_ptr<State> weak = state_;
    state_->queue->post([weak] {
        if (std::shared_ptr<State> state = weak.lock()) state->end(std::nullopt);
    });
}

}  // namespace Remote
