#include "RemoteCore/TCPPipe.hpp"

#include "RemoteCore/LinkQueueIo.hpp"
#include "RemoteCore/PipeReports.hpp"
#include "RemoteCore/SendQueue.hpp"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include <array>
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
    std::size_t largest = MessagePipe::largestMessage;
    std::array<unsigned char, 4> header{};
    std::string body;
    SendQueue sends;

    void report(std::optional<std::string> reason) {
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
        reports.ready();
        if (!reports.silenced()) readHeader();
    }

    void readHeader() {
        asio::async_read(socket, asio::buffer(header),
                         [self = shared_from_this()](const boost::system::error_code& error, std::size_t got) {
                             self->didReadHeader(error, got);
                         });
    }

    void didReadHeader(const boost::system::error_code& error, std::size_t got) {
        if (reports.silenced() || !reading) return;
        if (!error && got == 4) {
            std::uint32_t length = (std::uint32_t(header[0]) << 24) | (std::uint32_t(header[1]) << 16) |
                                   (std::uint32_t(header[2]) << 8) | std::uint32_t(header[3]);
            if (length == 0 || length > largest) {
                stopReading("bad length");
                return;
            }
            body.assign(length, '\0');
            asio::async_read(socket, asio::buffer(body),
                             [self = shared_from_this()](const boost::system::error_code& e, std::size_t n) {
                                 self->didReadBody(e, n);
                             });
            return;
        }
        if (error == asio::error::eof) {
            stopReading(std::nullopt);
        } else if (cancelled && error == asio::error::operation_aborted) {
            reading = false;
        } else {
            stopReading(error ? std::optional<std::string>(error.message()) : std::optional<std::string>("short read"));
        }
    }

    void didReadBody(const boost::system::error_code& error, std::size_t got) {
        if (reports.silenced() || !reading) return;
        if (!error && got == body.size()) {
            std::string delivered = std::move(body);
            body.clear();
            reports.message(std::move(delivered));
            if (!reports.silenced() && reading && !cancelled) readHeader();
            return;
        }
        if (cancelled && error == asio::error::operation_aborted) {
            reading = false;
            return;
        }
        stopReading(error && error != asio::error::eof ? error.message() : std::string("short read"));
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

    void writeNext() {
        if (cancelled || !sends.startWrite()) return;
        asio::async_write(socket, asio::buffer(sends.items.front().bytes),
                          [self = shared_from_this()](const boost::system::error_code& error, std::size_t) {
                              self->didWrite(error);
                          });
    }

    void didWrite(const boost::system::error_code& error) {
        sends.finishFront();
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
    std::string framed(4, '\0');
    auto length = static_cast<std::uint32_t>(message.size());
    for (int i = 0; i < 4; ++i) framed[i] = static_cast<char>((length >> (24 - 8 * i)) & 0xff);
    framed += message;
    std::shared_ptr<State> state = state_;
    auto work = [state, framed = std::move(framed), completion = std::move(completion)]() mutable {
        state->enqueue(std::move(framed), std::move(completion));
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
