#include "RemoteCore/TCPPipe.hpp"

#include "RemoteCore/LinkQueueIo.hpp"
#include "RemoteCore/PipeReports.hpp"
#include "RemoteCore/SendQueue.hpp"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include <array>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <unistd.h>

namespace Remote {

namespace asio = boost::asio;
using asio::ip::tcp;

struct TCPPipe::State : std::enable_shared_from_this<TCPPipe::State> {
    explicit State(std::shared_ptr<LinkQueue> queue) : queue(std::move(queue)), socket(this->queue->io().context) {}

    std::shared_ptr<LinkQueue> queue;
    tcp::socket socket;
    std::optional<tcp::resolver> resolver;
    PipeReports reports;
    bool readyReported = false;
    bool reading = true;   // reading stops for good after any report
    bool cancelled = false;
    bool endReported = false;
    std::size_t largest = MessagePipe::largestMessage;
    // Bytes read and not yet delivered: whole messages are cut from the front, the rest
    // waits for the next read. Made once the connection is up; it grows to hold one
    // message of the largest size.
    std::vector<char> inbox;
    std::size_t inboxStart = 0;
    std::size_t inboxEnd = 0;
    // A large message is read straight into its own bytes once its length is known: `body`
    // holds the `bodyFilled` bytes of it read so far, the inbox the little read past it.
    std::string body;
    std::size_t bodyFilled = 0;
    bool inBody = false;
    SendQueue sends;
    // The length prefixes of the messages being written, beside them.
    std::vector<std::array<unsigned char, 4>> heads;
    std::vector<asio::const_buffer> gathered;

    static constexpr std::size_t readSize = 256 * 1024;
    // Messages of this many bytes or more are read into their own bytes; a read that ends
    // one takes at most `pastBody` bytes beyond it, the next one's length among them.
    static constexpr std::size_t directFrom = 16 * 1024;
    static constexpr std::size_t pastBody = 4 * 1024;
    // One write carries up to this many messages (two buffers each: Asio gathers at most
    // 64 buffers a call) or bytes.
    static constexpr std::size_t batchMessages = 32;
    static constexpr std::size_t batchBytes = 2 * 1024 * 1024;
    // A batch of this many bytes or more is written whole; a shorter one in steps of
    // `shortStep` bytes (Asio's own).
    static constexpr std::size_t wholeFrom = 512 * 1024;
    static constexpr std::size_t shortStep = 64 * 1024;

    // The end is told once, by whichever of reading, writing or closing comes to it first.
    void report(std::optional<std::string> reason) {
        if (endReported) return;
        endReported = true;
        reports.closed(std::move(reason));
    }

    void configure() {
        boost::system::error_code ignored;
        socket.set_option(tcp::no_delay(true), ignored);
        socket.set_option(asio::socket_base::keep_alive(true), ignored);
        int fd = socket.native_handle();
        int idle = 30, interval = 10, count = 3;
        ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
        ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
        ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
    }

    void becameReady() {
        if (readyReported || cancelled) return;
        readyReported = true;
        configure();
        inbox.resize(readSize);
        reports.ready();
        if (!reports.silenced()) readMore();
    }

    void readMore() {
        if (inBody) {
            // The inbox is empty while a body is read.
            const std::array<asio::mutable_buffer, 2> buffers{
                asio::buffer(body.data() + bodyFilled, body.size() - bodyFilled),
                asio::buffer(inbox.data(), std::min(pastBody, inbox.size()))};
            socket.async_read_some(buffers, [self = shared_from_this()](const boost::system::error_code& error,
                                                                         std::size_t got) { self->didRead(error, got); });
            return;
        }
        // Room at the end: what is left of a message moves to the front first.
        if (inboxStart > 0 && (inboxStart == inboxEnd || inbox.size() - inboxEnd < readSize / 4)) {
            std::memmove(inbox.data(), inbox.data() + inboxStart, inboxEnd - inboxStart);
            inboxEnd -= inboxStart;
            inboxStart = 0;
        }
        socket.async_read_some(asio::buffer(inbox.data() + inboxEnd, inbox.size() - inboxEnd),
                               [self = shared_from_this()](const boost::system::error_code& error, std::size_t got) {
                                   self->didRead(error, got);
                               });
    }

    bool stillReading() const { return !reports.silenced() && reading && !cancelled; }

    void didRead(const boost::system::error_code& error, std::size_t got) {
        if (reports.silenced() || !reading) return;
        if (error) {
            if (cancelled && error == asio::error::operation_aborted) {
                reading = false;
            } else if (error == asio::error::eof) {
                // A peer may end between messages, or within a length prefix.
                stopReading(!inBody && inboxEnd - inboxStart < 4 ? std::nullopt
                                                                 : std::optional<std::string>("short read"));
            } else {
                stopReading(error.message());
            }
            return;
        }
        if (inBody) {
            const std::size_t into = std::min(got, body.size() - bodyFilled);
            bodyFilled += into;
            inboxStart = 0;
            inboxEnd = got - into;
            if (bodyFilled < body.size()) {
                readMore();
                return;
            }
            inBody = false;
            bodyFilled = 0;
            reports.message(std::exchange(body, std::string()));
            if (!stillReading()) return;
        } else {
            inboxEnd += got;
        }
        while (inboxEnd - inboxStart >= 4) {
            const unsigned char* head = reinterpret_cast<const unsigned char*>(inbox.data() + inboxStart);
            std::uint32_t length = (std::uint32_t(head[0]) << 24) | (std::uint32_t(head[1]) << 16) |
                                   (std::uint32_t(head[2]) << 8) | std::uint32_t(head[3]);
            if (length == 0 || length > largest) {
                stopReading("bad length");
                return;
            }
            if (inboxEnd - inboxStart - 4 < length) {
                if (length >= directFrom) {
                    // What is here of it goes into its own bytes, the rest is read there.
                    const std::size_t have = inboxEnd - inboxStart - 4;
                    body.reserve(length);
                    body.assign(inbox.data() + inboxStart + 4, have);
                    body.resize(length);
                    bodyFilled = have;
                    inBody = true;
                    inboxStart = inboxEnd = 0;
                    break;
                }
                if (inbox.size() - inboxStart < 4 + std::size_t(length)) {
                    std::memmove(inbox.data(), inbox.data() + inboxStart, inboxEnd - inboxStart);
                    inboxEnd -= inboxStart;
                    inboxStart = 0;
                    if (inbox.size() < 4 + std::size_t(length)) inbox.resize(4 + std::size_t(length));
                }
                break;
            }
            std::string delivered(inbox.data() + inboxStart + 4, length);
            inboxStart += 4 + std::size_t(length);
            if (inboxStart == inboxEnd) inboxStart = inboxEnd = 0;
            reports.message(std::move(delivered));
            if (!stillReading()) return;
        }
        readMore();
    }

    void stopReading(std::optional<std::string> reason) {
        reading = false;
        report(std::move(reason));
    }

    void enqueue(std::string bytes, std::function<void()> completion) {
        if (cancelled) {
            if (completion) completion();
            return;
        }
        if (!sends.push(std::move(bytes), std::move(completion))) {
            report("send: queue full");
            cancel();
            return;
        }
        if (readyReported) writeNext();
    }

    // Writes what waits, several messages at once, each behind its length.
    void writeNext() {
        if (cancelled || !sends.startWrite()) return;
        heads.clear();
        gathered.clear();
        std::size_t bytes = 0;
        for (const SendQueue::Item& item : sends.items) {
            if (heads.size() == batchMessages || (!heads.empty() && bytes + item.bytes.size() > batchBytes)) break;
            auto length = static_cast<std::uint32_t>(item.bytes.size());
            heads.push_back({static_cast<unsigned char>(length >> 24), static_cast<unsigned char>(length >> 16),
                             static_cast<unsigned char>(length >> 8), static_cast<unsigned char>(length)});
            bytes += item.bytes.size();
        }
        std::size_t k = 0;
        for (const SendQueue::Item& item : sends.items) {
            if (k == heads.size()) break;
            gathered.push_back(asio::buffer(heads[k]));
            gathered.push_back(asio::buffer(item.bytes));
            ++k;
        }
        // A long batch (the pieces of a large frame) is handed to the socket whole, each
        // step all that is left of it: in Asio's stock steps of 64 KiB every piece costs a
        // call and a trip through the queue. A short one keeps those steps: written whole,
        // short batches cost a stream both ways through one link (a screen tunnel through
        // the gateway) about a tenth of its speed.
        const bool whole = bytes >= wholeFrom;
        asio::async_write(
            socket, gathered,
            [whole](const boost::system::error_code& error, std::size_t) -> std::size_t {
                if (error) return 0;
                return whole ? std::numeric_limits<std::size_t>::max() : shortStep;
            },
            [self = shared_from_this(), count = heads.size()](const boost::system::error_code& error, std::size_t) {
                self->didWrite(error, count);
            });
    }

    void didWrite(const boost::system::error_code& error, std::size_t count) {
        sends.finishFront(count);
        if (error) {
            if (!(cancelled && error == asio::error::operation_aborted)) report("send: " + error.message());
            return;
        }
        writeNext();
    }

    // Ends the connection; the end is reported without text, as a cancelled connection is.
    void cancel() {
        if (cancelled) return;
        cancelled = true;
        boost::system::error_code ignored;
        if (resolver) resolver->cancel();
        socket.cancel(ignored);
        socket.shutdown(tcp::socket::shutdown_both, ignored);
        socket.close(ignored);
        sends.drop();
        queue->post([self = shared_from_this()] { self->report(std::nullopt); });
    }
};

TCPPipe::TCPPipe(TcpConnection connection) : connection_(std::move(connection)) {}

TCPPipe::~TCPPipe() {
    if (state_) {
        std::shared_ptr<State> state = state_;
        state->reports.silence();
        state->queue->post([state] { state->cancel(); });
    } else if (connection_.fd >= 0) {
        ::close(connection_.fd);
    }
}

void TCPPipe::start(std::shared_ptr<LinkQueue> queue, Ready onReady, Message onMessage, Closed onClose) {
    if (state_) return;
    state_ = std::make_shared<State>(std::move(queue));
    state_->reports.set(std::move(onReady), std::move(onMessage), std::move(onClose));
    state_->largest = largest_;
    TcpConnection connection = std::exchange(connection_, TcpConnection{});
    state_->queue->post([state = state_, connection = std::move(connection)] {
        if (connection.fd >= 0) {
            boost::system::error_code error;
            sockaddr_storage address{};
            socklen_t size = sizeof address;
            ::getsockname(connection.fd, reinterpret_cast<sockaddr*>(&address), &size);
            state->socket.assign(address.ss_family == AF_INET6 ? tcp::v6() : tcp::v4(), connection.fd, error);
            if (error) {
                ::close(connection.fd);
                state->report(error.message());
                return;
            }
            if (state->cancelled) return;
            state->becameReady();
            state->writeNext();
            return;
        }
        if (state->cancelled) return;
        state->resolver.emplace(state->queue->io().context);
        state->resolver->async_resolve(
            connection.host, std::to_string(connection.port),
            [state](const boost::system::error_code& error, const tcp::resolver::results_type& results) {
                if (state->cancelled) return;
                if (error) {
                    state->report(error.message());
                    return;
                }
                asio::async_connect(state->socket, results,
                                    [state](const boost::system::error_code& e, const tcp::endpoint&) {
                                        if (state->cancelled) return;
                                        if (e) {
                                            state->report(e.message());
                                            return;
                                        }
                                        state->becameReady();
                                        state->writeNext();
                                    });
            });
    });
}

void TCPPipe::send(std::string message, std::function<void()> completion) {
    if (!state_) {
        if (completion) completion();
        return;
    }
    // The length goes beside the message when it is written, so the message is not copied.
    std::shared_ptr<State> state = state_;
    auto work = [state, message = std::move(message), completion = std::move(completion)]() mutable {
        state->enqueue(std::move(message), std::move(completion));
    };
    if (state->queue->runsHere()) {
        work();
    } else {
        state->queue->post(std::move(work));
    }
}

void TCPPipe::close() {
    if (!state_) return;
    std::shared_ptr<State> state = state_;
    if (state->queue->runsHere()) {
        state->cancel();
    } else {
        state->queue->post([state] { state->cancel(); });
    }
}

void TCPPipe::limitMessages(std::size_t largest) {
    std::size_t value = std::min(largest, MessagePipe::largestMessage);
    largest_ = value;
    if (!state_) return;
    std::shared_ptr<State> state = state_;
    if (state->queue->runsHere()) {
        state->largest = value;
    } else {
        state->queue->post([state, value] { state->largest = value; });
    }
}

}  // namespace Remote
