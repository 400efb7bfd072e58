#include "RemoteCore/ScreenStreams.hpp"

#include "Platform/ProcSockets.hpp"
#include "RemoteCore/LinkLog.hpp"
#include "RemoteCore/LinkQueueIo.hpp"
#include "RemoteCore/SecureChannel.hpp"
#include "RemoteCore/TcpListener.hpp"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>

#include <deque>
#include <vector>

namespace Remote {

namespace {

namespace asio = boost::asio;
using asio::ip::tcp;

ProcSockets::Endpoint endOf(const tcp::endpoint& endpoint) {
    ProcSockets::Endpoint end;
    end.port = endpoint.port();
    if (endpoint.address().is_v4()) {
        auto bytes = endpoint.address().to_v4().to_bytes();
        std::copy(bytes.begin(), bytes.end(), end.address.begin());
    } else {
        auto bytes = endpoint.address().to_v6().to_bytes();
        std::copy(bytes.begin(), bytes.end(), end.address.begin());
        end.ipv6 = true;
    }
    return end;
}

class Viewer : public ScreenViewer, public std::enable_shared_from_this<Viewer> {
public:
    Viewer(std::shared_ptr<LinkQueue> queue, tcp::socket socket) : queue_(std::move(queue)), socket_(std::move(socket)) {
        boost::system::error_code ignored;
        socket_.set_option(tcp::no_delay(true), ignored);
    }

    bool write(std::string bytes) override {
        if (closed_) return true;  // dropped: the stream has ended already
        if (waiting_ + bytes.size() > largestWaiting) return false;
        waiting_ += bytes.size();
        outgoing_.push_back(std::move(bytes));
        if (!writing_) writeNext();
        return true;
    }

    // The channel's completion that asks for the next read may run on another thread: the socket
    // is only ever touched on the link queue.
    void read(std::function<void(std::string, bool)> done) override {
        asio::post(queue_->io().context, [self = shared_from_this(), done = std::move(done)]() mutable {
            if (self->closed_) {
                done({}, true);
                return;
            }
            self->buffer_.resize(largestRead);
            self->socket_.async_read_some(asio::buffer(self->buffer_), [self, done = std::move(done)](
                                                                           const boost::system::error_code& error,
                                                                           std::size_t got) {
                done(self->buffer_.substr(0, got), bool(error) || self->closed_);
            });
        });
    }

    void cancel() override {
        asio::post(queue_->io().context, [self = shared_from_this()] {
            if (self->closed_) return;
            self->closed_ = true;
            self->outgoing_.clear();
            self->waiting_ = 0;
            boost::system::error_code ignored;
            self->socket_.shutdown(tcp::socket::shutdown_both, ignored);
            self->socket_.close(ignored);
        });
    }

private:
    void writeNext() {
        if (closed_ || outgoing_.empty()) {
            writing_ = false;
            return;
        }
        writing_ = true;
        asio::async_write(socket_, asio::buffer(outgoing_.front()),
                          [self = shared_from_this()](const boost::system::error_code& error, std::size_t) {
                              if (self->closed_) return;
                              self->waiting_ -= self->outgoing_.front().size();
                              self->outgoing_.pop_front();
                              if (error) {
                                  // The read side sees the same failure and ends the stream.
                                  self->outgoing_.clear();
                                  self->waiting_ = 0;
                                  self->writing_ = false;
                                  return;
                              }
                              self->writeNext();
                          });
    }

    std::shared_ptr<LinkQueue> queue_;
    tcp::socket socket_;
    std::string buffer_;
    std::deque<std::string> outgoing_;
    std::size_t waiting_ = 0;
    bool writing_ = false;
    bool closed_ = false;
};

class Listener : public ScreenListener {
public:
    Listener(std::shared_ptr<LinkQueue> queue, std::filesystem::path procRoot, std::uint32_t uid)
        : queue_(std::move(queue)), procRoot_(std::move(procRoot)), uid_(uid), acceptor_(queue_->io().context) {
        boost::system::error_code error;
        tcp::endpoint at(asio::ip::make_address_v4("127.0.0.1"), 0);
        acceptor_.open(at.protocol(), error);
        if (!error) acceptor_.bind(at, error);
        if (!error) acceptor_.listen(asio::socket_base::max_listen_connections, error);
        if (error) throw ListenError("screen listener: " + error.message());
        port_ = acceptor_.local_endpoint().port();
    }

    std::uint16_t port() const override { return port_; }

    void start(std::function<void(std::shared_ptr<ScreenViewer>)> onViewer) override {
        std::weak_ptr<ScreenListener> weak = shared_from_this();
        asio::post(queue_->io().context, [weak, onViewer = std::move(onViewer)] {
            if (auto self = std::static_pointer_cast<Listener>(weak.lock())) self->acceptNext(std::move(onViewer));
        });
    }

    void cancel() override {
        asio::post(queue_->io().context, [self = shared_from_this()] {
            auto listener = std::static_pointer_cast<Listener>(self);
            listener->cancelled_ = true;
            boost::system::error_code ignored;
            listener->acceptor_.close(ignored);
        });
    }

private:
    void acceptNext(std::function<void(std::shared_ptr<ScreenViewer>)> onViewer) {
        if (cancelled_) return;
        auto self = std::static_pointer_cast<Listener>(shared_from_this());
        acceptor_.async_accept([self, onViewer = std::move(onViewer)](const boost::system::error_code& error,
                                                                      tcp::socket socket) mutable {
            if (self->cancelled_ || error == asio::error::operation_aborted) return;
            if (!error) self->admit(std::move(socket), onViewer);
            self->acceptNext(std::move(onViewer));
        });
    }

    // Only this user's sockets get a stream: any other local user would drive the Mac's screen.
    void admit(tcp::socket socket, const std::function<void(std::shared_ptr<ScreenViewer>)>& onViewer) {
        boost::system::error_code error;
        tcp::endpoint theirs = socket.remote_endpoint(error);
        tcp::endpoint ours = socket.local_endpoint(error);
        std::optional<std::uint32_t> owner;
        if (!error) owner = ProcSockets::ownerOf(procRoot_, endOf(theirs), endOf(ours));
        if (owner != uid_) {
            linkLog("screen viewer from port " + std::to_string(theirs.port()) + " refused: " +
                    (owner ? "user " + std::to_string(*owner) + " is not this user" : std::string("owner unknown")));
            boost::system::error_code ignored;
            socket.close(ignored);
            return;
        }
        onViewer(std::make_shared<Viewer>(queue_, std::move(socket)));
    }

    std::shared_ptr<LinkQueue> queue_;
    std::filesystem::path procRoot_;
    std::uint32_t uid_;
    tcp::acceptor acceptor_;
    std::uint16_t port_ = 0;
    bool cancelled_ = false;
};

}  // namespace

std::shared_ptr<ScreenListener> ScreenListener::make(std::shared_ptr<LinkQueue> queue, std::filesystem::path procRoot,
                                                     std::uint32_t uid) {
    return std::make_shared<Listener>(std::move(queue), std::move(procRoot), uid);
}

void ScreenStreams::setChannel(std::shared_ptr<SecureChannel> channel) {
    std::shared_ptr<SecureChannel> old;
    {
        std::lock_guard lock(lock_);
        old = std::exchange(channel_, std::move(channel));
    }
}

std::shared_ptr<SecureChannel> ScreenStreams::channel() const {
    std::lock_guard lock(lock_);
    return channel_;
}

bool ScreenStreams::empty() const {
    std::lock_guard lock(lock_);
    return streams_.empty();
}

std::size_t ScreenStreams::size() const {
    std::lock_guard lock(lock_);
    return streams_.size();
}

void ScreenStreams::add(const std::string& id, std::shared_ptr<ScreenViewer> viewer, std::function<void()> onEnd) {
    std::lock_guard lock(lock_);
    streams_[id] = Entry{std::move(viewer), std::move(onEnd)};
}

bool ScreenStreams::remove(const std::string& id) {
    Entry taken;
    {
        std::lock_guard lock(lock_);
        auto it = streams_.find(id);
        if (it == streams_.end()) return false;
        taken = std::move(it->second);
        streams_.erase(it);
    }
    taken.viewer->cancel();
    return true;
}

void ScreenStreams::removeAll() {
    std::map<std::string, Entry> taken;
    {
        std::lock_guard lock(lock_);
        taken.swap(streams_);
    }
    for (auto& [id, entry] : taken) entry.viewer->cancel();
}

void ScreenStreams::endFromViewer(const std::string& id) {
    Entry taken;
    {
        std::lock_guard lock(lock_);
        auto it = streams_.find(id);
        if (it == streams_.end()) return;
        taken = std::move(it->second);
        streams_.erase(it);
    }
    taken.viewer->cancel();
    if (taken.onEnd) taken.onEnd();
}

void ScreenStreams::deliver(const std::string& session, std::string bytes) {
    std::shared_ptr<ScreenViewer> viewer;
    {
        std::lock_guard lock(lock_);
        auto it = streams_.find(session);
        if (it == streams_.end()) return;
        viewer = it->second.viewer;
    }
    if (!viewer->write(std::move(bytes))) {
        linkLog("screen stream " + session + " ended: its viewer let more than 32 MiB wait");
        endFromViewer(session);
    }
}

void ScreenStreams::pump(const std::string& id, std::shared_ptr<ScreenViewer> viewer) {
    std::weak_ptr<ScreenStreams> weak = shared_from_this();
    viewer->read([weak, id, viewer](std::string bytes, bool finished) {
        auto self = weak.lock();
        if (!self) return;
        if (!bytes.empty()) {
            if (std::shared_ptr<SecureChannel> channel = self->channel()) {
                // The next read starts once the channel has handed these bytes to its pipe, so a fast
                // viewer cannot pile up more than one read's worth here.
                channel->send(Term::TermFrame::input(id, std::move(bytes)), [weak, id, viewer, finished] {
                    if (auto again = weak.lock()) {
                        if (finished) again->endFromViewer(id);
                        else again->pump(id, viewer);
                    }
                });
                return;
            }
        }
        if (finished) self->endFromViewer(id);
        else self->pump(id, viewer);
    });
}

}  // namespace Remote
