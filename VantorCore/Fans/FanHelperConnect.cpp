// The application's end of the helper's socket: requests go out as JSON lines from any
// thread, one reader thread matches the replies to them by id.

#include "VantorCore/Fans/FanHelperProtocol.hpp"
#include "VantorCore/Fans/FanHelperWire.hpp"

#include "Platform/UnixSocket.hpp"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using Handler = std::function<void(const nlohmann::json* reply)>;

// What the reader thread shares with the connection; it outlives the connection when the
// connection is destroyed from one of its own callbacks.
struct Link {
    // Owned by the link and closed only in its destructor. The reader's thread holds its own share
    // of the link, so the descriptor cannot be closed and its number reused while recv still waits
    // on it.
    int fd;
    std::function<void()> invalidated;
    // Guards pending, nextId and closed, and keeps the bytes of two requests from mixing on the
    // socket. It is not recursive, so a handler must not be called while it is held.
    std::mutex mutex;
    std::map<std::int64_t, Handler> pending;
    std::int64_t nextId = 1;
    bool closed = false;

    Link(int fd, std::function<void()> invalidated) : fd(fd), invalidated(std::move(invalidated)) {}
    ~Link() { ::close(fd); }

    // Under the lock. A failed write ends the link; the reader then fails what is owed.
    void write(const std::string& text) {
        // The socket may take only part of the text, so each round goes on after the bytes already
        // sent.
        std::size_t done = 0;
        while (done < text.size()) {
            // MSG_NOSIGNAL makes a write to a closed peer return an error; without it SIGPIPE
            // would by default end the whole application.
            ssize_t n = ::send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                ::shutdown(fd, SHUT_RDWR);
                return;
            }
            done += static_cast<std::size_t>(n);
        }
    }

    // Runs on the reader's thread until the peer closes, recv fails or a line is bad, then settles
    // what is left. A chunk may end in the middle of a line: with one and a half replies in the
    // buffer, the first is handled and the half waits for the next chunk.
    void read() {
        std::string buffer;
        char chunk[4096];
        bool bad = false;
        while (!bad) {
            ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            buffer.append(chunk, static_cast<std::size_t>(n));
            for (std::size_t end; !bad && (end = buffer.find('\n')) != std::string::npos;) {
                std::optional<nlohmann::json> reply = FanHelperWire::object(std::string_view(buffer).substr(0, end));
                buffer.erase(0, end + 1);
                std::optional<std::int64_t> id;
                // A missing id reads as null and gives no number. Such a reply cannot be matched
                // to a request, so it ends the link just as broken JSON does.
                if (reply) id = FanHelperWire::wholeNumber(reply->value("id", nlohmann::json()), INT64_MIN, INT64_MAX);
                if (!id) {
                    bad = true;
                    break;
                }
                // The handler is moved out and erased under the lock, so a second reply with the
                // same id finds nothing. It is called with the lock free because it may send a new
                // request, which takes the same mutex.
                Handler handler;
                {
                    std::lock_guard lock(mutex);
                    auto found = pending.find(*id);
                    if (found == pending.end()) continue;  // a reply nobody waits for
                    handler = std::move(found->second);
                    pending.erase(found);
                }
                handler(&*reply);
            }
            // Only an unfinished line is left here. A peer that never sends a newline is cut off
            // once the buffer passes 65536 bytes, so it can grow to at most 65536 + 4096 = 69632.
            if (buffer.size() > FanHelperWire::longestLine) bad = true;
        }
        ::shutdown(fd, SHUT_RDWR);
        std::map<std::int64_t, Handler> owed;
        {
            // Setting closed and taking the pending handlers under one lock leaves no gap: a
            // request is either among those failed below or sees closed and fails by itself.
            std::lock_guard lock(mutex);
            closed = true;
            owed.swap(pending);
        }
        for (auto& [id, handler] : owed) handler(nullptr);
        // Comes last, so the replies owed have already been failed when the owner hears that the
        // link ended.
        if (invalidated) invalidated();
    }
};

// Each operation with a reply wraps its callback in a Handler that checks the JSON types and turns
// a null reply, meaning an ended link, into a failure.
class SocketFanHelper final : public FanHelperProtocol {
public:
    SocketFanHelper(int fd, std::function<void()> invalidated)
        : link_(std::make_shared<Link>(fd, std::move(invalidated))), reader_([link = link_] { link->read(); }) {}

    // The shutdown wakes the reader out of recv. From another thread the destructor then waits
    // while the owed replies and the invalidated callback run, so the caller must not hold a lock
    // that those need.
    ~SocketFanHelper() override {
        ::shutdown(link_->fd, SHUT_RDWR);
        if (reader_.get_id() == std::this_thread::get_id()) {
            reader_.detach();  // destroyed from its own callback: the thread ends on its own
        } else {
            reader_.join();
        }
    }

    void status(std::function<void(std::string)> reply) override {
        send(FanHelperWire::opStatus, nlohmann::json::object(), [reply = std::move(reply)](const nlohmann::json* r) {
            reply(r && r->contains("text") && (*r)["text"].is_string() ? (*r)["text"].get<std::string>() : "");
        });
    }

    void setFan(std::int64_t fan, std::string mode, double rpm, std::function<void(bool, std::string)> reply) override {
        send(FanHelperWire::opSetFan, {{"fan", fan}, {"mode", std::move(mode)}, {"rpm", rpm}}, outcome(std::move(reply)));
    }

    void resetAll(std::function<void(bool)> reply) override {
        send(FanHelperWire::opResetAll, nlohmann::json::object(),
             [reply = std::move(reply)](const nlohmann::json* r) { reply(r && okOf(*r)); });
    }

    void heartbeat() override {
        nlohmann::json request{{"op", FanHelperWire::opHeartbeat}, {"args", nlohmann::json::object()}};
        // Without an id nothing is entered in pending, and on a closed link the heartbeat is
        // silently dropped.
        std::lock_guard lock(link_->mutex);
        if (!link_->closed) link_->write(FanHelperWire::line(request));
    }

    void setMemoryLimit(std::int32_t pid, std::int64_t megabytes, std::function<void(bool, std::string)> reply) override {
        send(FanHelperWire::opSetMemoryLimit, {{"pid", pid}, {"megabytes", megabytes}}, outcome(std::move(reply)));
    }

    void setLastRank(std::vector<std::string> names, std::function<void(bool, std::string)> reply) override {
        send(FanHelperWire::opSetLastRank, {{"names", std::move(names)}}, outcome(std::move(reply)));
    }

    void smartctlReading(std::string disk, std::function<void(bool, std::string)> reply) override {
        send(FanHelperWire::opSmartctlReading, {{"disk", std::move(disk)}}, outcome(std::move(reply)));
    }

private:
    static bool okOf(const nlohmann::json& reply) {
        // A missing ok or one that is not a boolean counts as a refusal; the type is checked first
        // because get<bool> throws on a mismatch.
        auto ok = reply.find("ok");
        return ok != reply.end() && ok->is_boolean() && ok->get<bool>();
    }

    static Handler outcome(std::function<void(bool, std::string)> reply) {
        return [reply = std::move(reply)](const nlohmann::json* r) {
            if (!r) return reply(false, "");
            auto message = r->find("message");
            reply(okOf(*r), message != r->end() && message->is_string() ? message->get<std::string>() : "");
        };
    }

    void send(std::string_view op, nlohmann::json args, Handler handler) {
        // Held from the id to the end of the write: the handler is registered before its reply can
        // be looked up, and ids go out in rising order. If the write fails, the handler stays in
        // pending for the reader to fail.
        std::unique_lock lock(link_->mutex);
        if (link_->closed) {
            // Released first, since the handler may call back into this connection.
            lock.unlock();
            handler(nullptr);
            return;
        }
        const std::int64_t id = link_->nextId++;
        link_->pending.emplace(id, std::move(handler));
        link_->write(FanHelperWire::line({{"id", id}, {"op", op}, {"args", std::move(args)}}));
    }

    // Must stay declared before reader_: members are initialised in this order, and the thread's
    // lambda copies link_.
    std::shared_ptr<Link> link_;
    std::thread reader_;
};

}  // namespace

// Checks the folder before connecting and the peer's user after it; each failure becomes a
// FanHelperLinkError with its reason.
std::unique_ptr<FanHelperProtocol> openFanHelper(const std::filesystem::path& socket, std::function<void()> invalidated) {
    // Only root can have put a socket into a folder that only root may change.
    const std::filesystem::path folder = socket.parent_path().empty() ? "." : socket.parent_path();
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0)
        throw FanHelperLinkError(folder.string() + ": " + std::strerror(errno));
    // Mode 0755 owned by root passes; 0775 is refused for its group write bit.
    if (info.st_uid != 0 || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        throw FanHelperLinkError(folder.string() + ": not a folder only root may change");
    int fd = -1;
    try {
        fd = UnixSocket::connectTo(socket);
    } catch (const UnixSocket::SocketError& e) {
        throw FanHelperLinkError(e.what());
    }
    std::optional<UnixSocket::Peer> peer = UnixSocket::peerOf(fd);
    // An unknown peer is refused like one that is not root. No Link owns the descriptor yet, so it
    // is closed by hand.
    if (!peer || peer->uid != 0) {
        ::close(fd);
        throw FanHelperLinkError(socket.string() + ": the helper does not run as root");
    }
    return std::make_unique<SocketFanHelper>(fd, std::move(invalidated));
}

// Turns only FanHelperLinkError into null; other exceptions pass through.
std::unique_ptr<FanHelperProtocol> connectFanHelper(const std::filesystem::path& socket, std::function<void()> invalidated) {
    try {
        return openFanHelper(socket, std::move(invalidated));
    } catch (const FanHelperLinkError&) {
        return nullptr;
    }
}
