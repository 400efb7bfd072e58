/*
 * Carries pipe messages over a WebSocket it speaks itself on top of Boost.Asio. The public methods
 * hand their work to the link queue, where a shared State goes through resolving, connecting, the
 * TLS handshake for wss and the HTTP upgrade, each step started by the handler of the one before.
 * Once open, a read loop cuts incoming bytes into frames and messages, while outgoing frames pass
 * one by one through a send queue. Pending handlers hold the State, so it can outlive the pipe
 * object, and they look at `done` to stop after a close.
 */
#include "RemoteCore/WebSocketPipe.hpp"

#include "RemoteCore/LinkQueueIo.hpp"
#include "RemoteCore/PipeReports.hpp"
#include "RemoteCore/SendQueue.hpp"
#include "RemoteCore/TlsFunctions.hpp"
#include "VantorCore/Text/Utf8.hpp"

#include "Platform/Base64.hpp"
#include "Platform/Crypto.hpp"
#include "Platform/RuntimeLibrary.hpp"
#include "VantorCore/Text/AsciiCase.hpp"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>

#include <array>
#include <deque>
#include <variant>

namespace Remote {

namespace asio = boost::asio;
using asio::ip::tcp;

namespace {

// The parts of a ws or wss address that connecting and the upgrade request need. The other fields
// mean something only when `valid` is true.
struct Address {
    bool secure = false;
    std::string host;  // without brackets
    std::string port;
    std::string target;  // path and query
    bool valid = false;
};

Address parse(const std::string& url) {
    Address a;
    std::size_t colon = url.find("://");
    if (colon == std::string::npos) return a;
    std::string scheme = url.substr(0, colon);
    if (scheme != "ws" && scheme != "wss") return a;
    a.secure = scheme == "wss";
    std::size_t start = colon + 3;
    std::size_t slash = url.find_first_of("/?", start);
    std::string authority = url.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    a.target = slash == std::string::npos ? "/" : url.substr(slash);
    if (a.target.front() == '?') a.target.insert(0, "/");
    if (!authority.empty() && authority.front() == '[') {
        std::size_t close = authority.find(']');
        if (close == std::string::npos) return a;
        a.host = authority.substr(1, close - 1);
        if (close + 1 < authority.size() && authority[close + 1] == ':') a.port = authority.substr(close + 2);
    } else {
        std::size_t c = authority.rfind(':');
        a.host = authority.substr(0, c);
        if (c != std::string::npos) a.port = authority.substr(c + 1);
    }
    // Covers both a missing port and a bare colon, as in "host:".
    if (a.port.empty()) a.port = a.secure ? "443" : "80";
    a.valid = !a.host.empty();
    return a;
}

}  // namespace

// The client side of the WebSocket protocol over a TCP or TLS stream, written out here so a
// refused upgrade is known from its status line and headers alone (at most 8 KiB; the body
// is never read).
struct WebSocketPipe::State : std::enable_shared_from_this<WebSocketPipe::State> {
    using Secure = asio::ssl::stream<tcp::socket>;

    State(std::shared_ptr<LinkQueue> q, std::string url, std::string caFile)
        : queue(std::move(q)), url(std::move(url)), caFile(std::move(caFile)), resolver(queue->io().context) {}

    // Declared before the resolver, whose initializer reads it. Members are destroyed in reverse
    // order, so the resolver and the stream go before this hold on the queue is given up.
    std::shared_ptr<LinkQueue> queue;
    std::string url;
    std::string caFile;
    tcp::resolver resolver;
    std::optional<asio::ssl::context> tls;
    // Empty until begin has picked plain TCP or TLS; a close before that finds no socket to shut
    // down.
    std::variant<std::monostate, std::unique_ptr<tcp::socket>, std::unique_ptr<Secure>> stream;
    std::string key;          // Sec-WebSocket-Key
    std::string input;        // bytes read and not yet taken
    // The target of the one read in flight. readMore copies from it into `input` before the next
    // read can overwrite it.
    std::array<char, 16384> chunk{};
    std::string assembling;   // a fragmented message so far
    bool assemblingStarted = false;
    PipeReports reports;
    // Set once and never cleared. Handlers that complete after a close see it and return without
    // touching the connection.
    bool done = false;
    // True from the accepted upgrade to the close; writeNext holds frames back until then.
    bool open = false;
    // The bound for one whole message, so the fragments already gathered count towards it.
    std::size_t largest = MessagePipe::largestMessage;
    SendQueue sends;
    // Pings waiting for their pong, oldest first; each has its own number so its deadline
    // finds it only while it still waits.
    struct Ping {
        std::uint64_t number;
        std::function<void(bool)> pong;
    };
    std::deque<Ping> pings;
    // The last number given to a ping; it also travels as the ping's payload.
    std::uint64_t pingsSent = 0;

    // Calls `f` with the concrete stream, so one generic lambda serves TCP and TLS. With no stream
    // yet, `f` is not called.
    template <class F> void withStream(F&& f) {
        if (auto* p = std::get_if<std::unique_ptr<tcp::socket>>(&stream)) f(**p);
        else if (auto* s = std::get_if<std::unique_ptr<Secure>>(&stream)) f(**s);
    }
    // The TCP socket itself, beneath TLS if there is any. Connecting, socket options and closing
    // work at this level.
    tcp::socket* lowest() {
        if (auto* p = std::get_if<std::unique_ptr<tcp::socket>>(&stream)) return p->get();
        if (auto* s = std::get_if<std::unique_ptr<Secure>>(&stream)) return &(*s)->next_layer();
        return nullptr;
    }

    // Every closing path comes through here, once.
    void closeOnce(std::optional<std::string> reason) {
        if (done) return;
        // Set before anything is cancelled or reported, so the aborted handlers, and a close
        // callback that calls back into the pipe, find it already closed.
        done = true;
        open = false;
        resolver.cancel();
        if (tcp::socket* s = lowest()) {
            boost::system::error_code ignored;
            s->shutdown(tcp::socket::shutdown_both, ignored);
            s->close(ignored);
        }
        sends.drop();
        pings.clear();
        reports.closed(std::move(reason));
    }

    // The first step on the queue. It prepares the right kind of stream, then starts the chain of
    // resolve, connect, secureThenUpgrade and upgrade; a failure at any of these steps ends in
    // closeOnce with its text.
    void begin() {
        Address address = parse(url);
        if (!address.valid) return closeOnce("not a WebSocket address");
        if (address.secure) {
            // OpenSSL is loaded by the first pipe over TLS; without it the pipe closes
            // with the loader's text.
            try {
                // Has to come before the TLS context below, whose constructor already calls
                // OpenSSL.
                tlsFunctions();
            } catch (const RuntimeLibrary::LoadError& error) {
                return closeOnce(error.what());
            }
            tls.emplace(asio::ssl::context::tls_client);
            boost::system::error_code error;
            if (caFile.empty()) tls->set_default_verify_paths(error);
            else tls->load_verify_file(caFile, error);
            // Checks whichever of the two loads ran. An unreadable CA file thus closes the pipe
            // before the host is even looked up.
            if (error) return closeOnce(error.message());
            tls->set_verify_mode(asio::ssl::verify_peer);
            auto secure = std::make_unique<Secure>(queue->io().context, *tls);
            SSL* ssl = secure->native_handle();
            boost::system::error_code notAddress;
            asio::ip::make_address(address.host, notAddress);
            // The certificate must name this very host (or address); SNI only for names.
            X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
            if (!notAddress) {
                X509_VERIFY_PARAM_set1_ip_asc(param, address.host.c_str());
            } else {
                // A wildcard must fill its whole label: "*.example.org" can match,
                // "f*.example.org" cannot. The length 0 in the next call makes OpenSSL take the
                // name up to its terminating zero.
                X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
                X509_VERIFY_PARAM_set1_host(param, address.host.c_str(), 0);
                SSL_set_tlsext_host_name(ssl, address.host.c_str());
            }
            stream = std::move(secure);
        } else {
            stream = std::make_unique<tcp::socket>(queue->io().context);
        }
        // The address is captured by value because this function has returned by the time the
        // handlers run. async_connect tries the resolved endpoints in turn until one accepts.
        resolver.async_resolve(address.host, address.port,
                               [self = shared_from_this(), address](const boost::system::error_code& error,
                                                                     const tcp::resolver::results_type& results) {
                                   if (self->done) return;
                                   if (error) return self->closeOnce(error.message());
                                   asio::async_connect(*self->lowest(), results,
                                                       [self, address](const boost::system::error_code& e,
                                                                       const tcp::endpoint&) {
                                                           if (self->done) return;
                                                           if (e) return self->closeOnce(e.message());
                                                           boost::system::error_code ignored;
                                                           // Turns off Nagle's algorithm, so small frames need
                                                           // not wait for earlier data to be acknowledged. A
                                                           // failure costs only delay and is ignored.
                                                           self->lowest()->set_option(tcp::no_delay(true), ignored);
                                                           self->secureThenUpgrade(address);
                                                       });
                               });
    }

    // The certificate checks set up in begin take effect during this handshake. If it fails, the
    // pipe closes before any HTTP byte has been sent.
    void secureThenUpgrade(const Address& address) {
        if (auto* s = std::get_if<std::unique_ptr<Secure>>(&stream)) {
            (*s)->async_handshake(asio::ssl::stream_base::client,
                                  [self = shared_from_this(), address](const boost::system::error_code& error) {
                                      if (self->done) return;
                                      if (error) return self->closeOnce(error.message());
                                      self->upgrade(address);
                                  });
        } else {
            upgrade(address);
        }
    }

    void upgrade(const Address& address) {
        // parse took the brackets off an IPv6 host, and the Host header needs them back. Host
        // "::1" with port "8080" over ws gives "[::1]:8080"; the scheme's default port is left
        // out.
        std::string hostHeader = address.host.find(':') != std::string::npos ? "[" + address.host + "]" : address.host;
        if (address.port != (address.secure ? "443" : "80")) hostHeader += ":" + address.port;
        // A new random value for this connection, kept as a member because didReadResponse
        // computes the expected answer from it.
        key = Base64::encoded(Crypto::randomBytes(16));
        // async_write only refers to the buffer, so the text is shared and captured by the handler
        // to stay alive until the write has finished.
        auto request = std::make_shared<std::string>("GET " + address.target + " HTTP/1.1\r\nHost: " + hostHeader +
                                                     "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                                     "Sec-WebSocket-Key: " + key +
                                                     "\r\nSec-WebSocket-Version: 13\r\n\r\n");
        withStream([&](auto& s) {
            asio::async_write(s, asio::buffer(*request),
                              [self = shared_from_this(), request](const boost::system::error_code& error, std::size_t) {
                                  if (self->done) return;
                                  if (error) return self->closeOnce(error.message());
                                  self->readMore([self] { self->didReadResponse(); });
                              });
        });
    }

    // Does one read of up to 16 KiB, appends it to `input` and then runs `then`. Only one read may
    // be pending, since they share `chunk`; the response and frame steps keep to this by asking
    // for more as their last act.
    void readMore(std::function<void()> then) {
        withStream([&](auto& s) {
            s.async_read_some(asio::buffer(chunk), [self = shared_from_this(), then = std::move(then)](
                                                       const boost::system::error_code& error, std::size_t n) {
                if (self->done) return;
                // The peer ended the stream, over TLS perhaps without its closing message. On an
                // open pipe that is an end without a reason; during the upgrade it is reported as
                // "short read".
                if (error == asio::error::eof || error == asio::ssl::error::stream_truncated)
                    return self->closeOnce(self->open ? std::nullopt : std::optional<std::string>("short read"));
                if (error) return self->closeOnce(error.message());
                self->input.append(self->chunk.data(), n);
                then();
            });
        });
    }

    // Runs again after each read and looks through all of `input` until the blank line that ends
    // the header has arrived.
    void didReadResponse() {
        std::size_t end = input.find("\r\n\r\n");
        if (end == std::string::npos) {
            if (input.size() > maxHeader) return closeOnce("HTTP header too large");
            return readMore([self = shared_from_this()] { self->didReadResponse(); });
        }
        // One read can bring more than the limit at once, blank line included, so a complete
        // header is measured too.
        if (end + 4 > maxHeader) return closeOnce("HTTP header too large");
        // Keeps the line break of the last header line, which headerValue needs to find that
        // line's end. Bytes after the blank line stay in `input`: they are the first frames, sent
        // along with the response.
        std::string head = input.substr(0, end + 2);
        input.erase(0, end + 4);
        // "HTTP/1.1 101 Switching Protocols"
        std::size_t space = head.find(' ');
        // atoi stops at the space after the digits, so the line above gives 101. A first line
        // without any space counts as status 0 and closes with "HTTP 0".
        int status = space == std::string::npos ? 0 : std::atoi(head.c_str() + space + 1);
        if (status != 101) return closeOnce(status == 503 ? std::string("Mac offline") : "HTTP " + std::to_string(status));
        std::string accept = headerValue(head, "sec-websocket-accept");
        // The WebSocket standard has the server append this fixed string to the key and return the
        // SHA-1 in base64. A match shows that the answer was made for this very request.
        if (accept != Base64::encoded(Crypto::sha1(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11")))
            return closeOnce("the relay's upgrade answer does not match the request");
        // Set before the ready report, so that messages sent from inside the callback can be
        // written at once.
        open = true;
        reports.ready();
        // The ready callback may have closed the pipe.
        if (done) return;
        // Starts on what was queued before the upgrade finished; takeFrames then handles frames
        // that arrived together with the response before it reads on.
        writeNext();
        takeFrames();
    }

    static std::string headerValue(const std::string& head, const std::string& lowerName) {
        // Starts at the end of the status line, and each turn `at` is the line break before the
        // line looked at. The first header with the name wins, and blanks around its value are
        // cut: "Sec-WebSocket-Accept:  abc " gives "abc".
        std::size_t at = head.find("\r\n");
        while (at != std::string::npos && at + 2 < head.size()) {
            std::size_t next = head.find("\r\n", at + 2);
            std::string line = head.substr(at + 2, next - at - 2);
            std::size_t colon = line.find(':');
            if (colon != std::string::npos && Text::lowerASCII(line.substr(0, colon)) == lowerName) {
                std::size_t v = line.find_first_not_of(" \t", colon + 1);
                std::size_t e = line.find_last_not_of(" \t");
                return v == std::string::npos ? std::string() : line.substr(v, e - v + 1);
            }
            at = next;
        }
        return {};
    }

    // Takes every whole frame from `input`, then reads on.
    void takeFrames() {
        // Checked again for each frame, because a message callback may close the pipe. An
        // incomplete frame stays untouched in `input` and is parsed from its start once more bytes
        // are there.
        while (!done) {
            if (input.size() < 2) break;
            auto b0 = static_cast<unsigned char>(input[0]), b1 = static_cast<unsigned char>(input[1]);
            std::size_t headerSize = 2;
            // Up to 125 this is the length itself. 126 means that the length follows in two bytes
            // and 127 in eight, high byte first: 01 00 after a 126 is 256.
            std::uint64_t length = b1 & 0x7f;
            if (length == 126) headerSize += 2;
            else if (length == 127) headerSize += 8;
            bool masked = (b1 & 0x80) != 0;
            if (masked) headerSize += 4;
            // The extended length and the mask are read by index below, so the whole header must
            // be there first.
            if (input.size() < headerSize) break;
            if (length == 126) {
                length = (std::uint64_t(static_cast<unsigned char>(input[2])) << 8) | static_cast<unsigned char>(input[3]);
            } else if (length == 127) {
                length = 0;
                for (int i = 0; i < 8; ++i) length = (length << 8) | static_cast<unsigned char>(input[2 + i]);
            }
            int opcode = b0 & 0x0f;
            bool control = opcode >= 8;
            if ((control && length > 125) || (!control && assembling.size() + length > largest))
                return closeOnce(control ? "bad control frame" : "message too big");
            if (input.size() < headerSize + length) break;
            std::string payload = input.substr(headerSize, length);
            // The mask is the last four bytes of the header, still in `input`, which is why the
            // frame is erased only afterwards.
            if (masked)
                for (std::size_t i = 0; i < payload.size(); ++i) payload[i] ^= input[headerSize - 4 + (i % 4)];
            input.erase(0, headerSize + length);
            bool fin = (b0 & 0x80) != 0;
            if (opcode == 8) {
                std::optional<std::string> reason;
                // A close payload is a two-byte code and then optional text: 03 E8 62 79 65 is
                // code 1000 with "bye". Text that is not UTF-8 is dropped, and the answer repeats
                // only the code.
                if (payload.size() > 2 && Utf8::isValid(payload.substr(2))) reason = payload.substr(2);
                sendFrame(8, payload.substr(0, std::min<std::size_t>(2, payload.size())), {});
                return closeOnce(std::move(reason));
            }
            if (opcode == 9) {
                // The pong returns the ping's own payload, as the protocol demands.
                sendFrame(10, payload, {});
                continue;
            }
            if (opcode == 10) {
                pongArrived();
                continue;
            }
            // 1 is text and 2 is binary, and both are reported alike; 0 continues the message
            // begun before. Text "ab" without the final bit, then a continuation "c" with it,
            // arrives as "abc". Pings and pongs between the two leave the gathered part alone.
            if (opcode == 1 || opcode == 2) {
                assembling = std::move(payload);
                assemblingStarted = true;
            } else if (opcode == 0 && assemblingStarted) {
                assembling += payload;
            } else {
                return closeOnce("bad frame");
            }
            if (fin) {
                // The assembly is reset before the report. The explicit clear is needed because a
                // moved-from string may hold anything.
                assemblingStarted = false;
                std::string whole = std::move(assembling);
                assembling.clear();
                reports.message(std::move(whole));
            }
        }
        // Reached when more bytes are needed or the pipe has closed; only the first asks for
        // another read.
        if (!done) readMore([self = shared_from_this()] { self->takeFrames(); });
    }

    // One masked frame, queued behind the messages before it.
    bool sendFrame(int opcode, std::string_view payload, std::function<void()> completion) {
        std::string frame;
        // The high bit marks a final frame: each message leaves whole, never in fragments. A
        // binary message starts with 0x82.
        frame += static_cast<char>(0x80 | opcode);
        // The shortest length form that fits is used, with the high bit of the length byte
        // announcing a mask. 125 fits in the byte itself, 300 is written as 126 and then 01 2C,
        // and 65536 needs the eight-byte form.
        if (payload.size() < 126) {
            frame += static_cast<char>(0x80 | payload.size());
        } else if (payload.size() < 65536) {
            frame += static_cast<char>(0x80 | 126);
            frame += static_cast<char>(payload.size() >> 8);
            frame += static_cast<char>(payload.size() & 0xff);
        } else {
            frame += static_cast<char>(0x80 | 127);
            // Widened to 64 bits first, since shifting a 32-bit size by 56 would be undefined.
            for (int i = 7; i >= 0; --i) frame += static_cast<char>((std::uint64_t(payload.size()) >> (8 * i)) & 0xff);
        }
        // The protocol requires a client to mask its frames, each with a new unpredictable key.
        // The XOR below works on the copy in `frame`, from `at` on.
        std::string mask = Crypto::randomBytes(4);
        frame += mask;
        std::size_t at = frame.size();
        frame.append(payload);
        for (std::size_t i = 0; i < payload.size(); ++i) frame[at + i] ^= mask[i % 4];
        // False means the queue had no room, and the callers that send messages or pings close the
        // pipe on it.
        bool fits = sends.push(std::move(frame), std::move(completion));
        writeNext();
        return fits;
    }

    void enqueue(int opcode, std::string bytes, std::function<void()> completion) {
        // On a closed pipe the completion still runs, so a sender waiting for it is not left
        // hanging.
        if (done) {
            if (completion) completion();
            return;
        }
        if (!sendFrame(opcode, bytes, std::move(completion))) closeOnce("send: queue full");
    }

    void sendPing(std::function<void(bool)> pong, std::chrono::milliseconds deadline) {
        if (done) return;
        const std::uint64_t number = ++pingsSent;
        // Listed before the frame is sent. If the queue is full, closeOnce clears the list and
        // this callback is never run.
        pings.push_back(Ping{number, std::move(pong)});
        if (!sendFrame(9, std::to_string(number), {})) return closeOnce("send: queue full");
        // Weak, so a long deadline does not keep a finished connection alive.
        std::weak_ptr<State> weak = weak_from_this();
        queue->after(deadline, [weak, number] {
            std::shared_ptr<State> self = weak.lock();
            if (!self || self->done) return;
            // Looks for this ping by number. If its pong has come, it is no longer listed and the
            // timer does nothing.
            for (auto it = self->pings.begin(); it != self->pings.end(); ++it) {
                if (it->number != number) continue;
                // Taken out and erased before the call, because the callback may send another ping
                // and so change the deque under the iterator.
                std::function<void(bool)> pong = std::move(it->pong);
                self->pings.erase(it);
                if (pong && !self->reports.silenced()) pong(false);
                return;
            }
        });
    }

    // A pong answers the oldest ping still waiting (peers may fold several into one).
    void pongArrived() {
        // A pong that nobody asked for is ignored.
        if (pings.empty()) return;
        std::function<void(bool)> pong = std::move(pings.front().pong);
        pings.pop_front();
        if (pong && !reports.silenced()) pong(true);
    }

    void writeNext() {
        // Called after each push, after opening and after each finished write, and does nothing
        // when no write may start. Asio forbids overlapping async_write calls on one stream, so
        // the next frame waits for didWrite.
        if (!open || done || !sends.startWrite()) return;
        withStream([&](auto& s) {
            // The buffer points into the front item, which must stay in place until finishFront.
            asio::async_write(s, asio::buffer(sends.items.front().bytes),
                              [self = shared_from_this()](const boost::system::error_code& error, std::size_t) {
                                  self->didWrite(error);
                              });
        });
    }

    void didWrite(const boost::system::error_code& error) {
        // Done even when the pipe has closed meanwhile: only now has asio finished with the front
        // item's bytes.
        sends.finishFront();
        if (done) return;
        if (error) return closeOnce("send: " + error.message());
        writeNext();
    }

    // Ends the pipe at the user's wish and without a reason. Before the upgrade is complete no
    // close frame can be sent, so the connection is simply dropped.
    void userClose(std::uint16_t code = 1000) {
        if (done) return;
        if (!open) return closeOnce(std::nullopt);
        // The closure goes out if it can; the pipe has ended either way.
        sends.drop();
        pings.clear();
        done = true;
        open = false;
        // 0x88 is a final close frame, 0x82 a masked payload of two bytes. Code 1000 is 03 E8,
        // sent high byte first, each byte XORed with its mask byte.
        std::string frame{'\x88', '\x82'};
        std::string mask = Crypto::randomBytes(4);
        frame += mask;
        frame += static_cast<char>(static_cast<unsigned char>(code >> 8) ^ static_cast<unsigned char>(mask[0]));
        frame += static_cast<char>(static_cast<unsigned char>(code & 0xff) ^ static_cast<unsigned char>(mask[1]));
        // Written directly, since writeNext sends nothing once `done` is set. The handler holds
        // both the bytes and the State, and closes the socket when the write ends, whether or not
        // it worked.
        auto bytes = std::make_shared<std::string>(std::move(frame));
        withStream([&](auto& s) {
            asio::async_write(s, asio::buffer(*bytes), [self = shared_from_this(), bytes](const boost::system::error_code&, std::size_t) {
                if (tcp::socket* low = self->lowest()) {
                    boost::system::error_code ignored;
                    low->shutdown(tcp::socket::shutdown_both, ignored);
                    low->close(ignored);
                }
            });
        });
        // Reported at once, without waiting for the close frame to be written.
        reports.closed(std::nullopt);
    }

    // Counts the blank line too: a response header of 8192 bytes passes, one of 8193 closes the
    // pipe.
    static constexpr std::size_t maxHeader = 8192;
};

// Only keeps its arguments; the address is first parsed once start has been called.
WebSocketPipe::WebSocketPipe(std::string url, std::string caFile) : url_(std::move(url)), caFile_(std::move(caFile)) {}

WebSocketPipe::~WebSocketPipe() {
    if (!state_) return;
    std::shared_ptr<State> state = state_;
    // Silenced before the close is posted, so that the callbacks are not run for an owner that may
    // be gone by then. The posted work holds the State until it has run.
    state->reports.silence();
    state->queue->post([state] { state->userClose(); });
}

void WebSocketPipe::start(std::shared_ptr<LinkQueue> queue, Ready onReady, Message onMessage, Closed onClose) {
    // A pipe starts once; later calls are ignored, even after it has closed.
    if (state_) return;
    state_ = std::make_shared<State>(std::move(queue), url_, caFile_);
    // The callbacks and the limit must be in place before begin is posted, as begin may close the
    // pipe straight away.
    state_->reports.set(std::move(onReady), std::move(onMessage), std::move(onClose));
    state_->largest = largest_;
    state_->queue->post([state = state_] { state->begin(); });
}

void WebSocketPipe::send(std::string message, std::function<void()> completion) {
    if (!state_) {
        if (completion) completion();
        return;
    }
    std::shared_ptr<State> state = state_;
    // Holds the State rather than the pipe, so a posted message is still handled if the pipe is
    // destroyed first. On the queue the work runs directly, elsewhere it is posted.
    auto work = [state, message = std::move(message), completion = std::move(completion)]() mutable {
        state->enqueue(2, std::move(message), std::move(completion));
    };
    if (state->queue->runsHere()) work();
    else state->queue->post(std::move(work));
}

void WebSocketPipe::sendText(std::string text, std::function<void()> completion) {
    if (!state_) {
        if (completion) completion();
        return;
    }
    std::shared_ptr<State> state = state_;
    auto work = [state, text = std::move(text), completion = std::move(completion)]() mutable {
        // Differs from send only in the opcode, 1 for text instead of 2 for binary.
        state->enqueue(1, std::move(text), std::move(completion));
    };
    if (state->queue->runsHere()) work();
    else state->queue->post(std::move(work));
}

void WebSocketPipe::ping(std::function<void(bool)> pong, std::chrono::milliseconds deadline) {
    if (!state_) return;
    std::shared_ptr<State> state = state_;
    // The deadline starts when this work runs on the queue, not at the call.
    auto work = [state, pong = std::move(pong), deadline]() mutable { state->sendPing(std::move(pong), deadline); };
    if (state->queue->runsHere()) work();
    else state->queue->post(std::move(work));
}

void WebSocketPipe::close(std::uint16_t code) {
    if (!state_) return;
    std::shared_ptr<State> state = state_;
    if (state->queue->runsHere()) state->userClose(code);
    else state->queue->post([state, code] { state->userClose(code); });
}

void WebSocketPipe::close() {
    if (!state_) return;
    std::shared_ptr<State> state = state_;
    if (state->queue->runsHere()) state->userClose();
    else state->queue->post([state] { state->userClose(); });
}

void WebSocketPipe::limitMessages(std::size_t largest) {
    // A caller can lower the limit but not raise it above the pipe's own maximum. Before start the
    // value just waits in `largest_`; afterwards it is changed on the queue, where takeFrames
    // reads it.
    largest_ = std::min(largest, MessagePipe::largestMessage);
    if (!state_) return;
    std::shared_ptr<State> state = state_;
    std::size_t value = largest_;
    auto work = [state, value] { state->largest = value; };
    if (state->queue->runsHere()) work();
    else state->queue->post(std::move(work));
}

}  // namespace Remote
