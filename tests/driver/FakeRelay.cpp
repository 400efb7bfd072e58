// A relay for tests, on 127.0.0.1 only: WebSocket and HTTP under /api/vantor-relay/v1/.
// Not installed. Events go to standard output as JSON lines ({"event":…}); commands come
// one a line on standard input. Queries are never printed.
//
//   fake-relay [--port P] --mac FOLDER [--mac FOLDER …]
//       each FOLDER is a Mac's remote folder: its "mac-id" and "relay-token", read at each
//       request, are the ids and tokens taken (anything else → 401). Prints {"event":"listening","port":…,"base":…}.
//
// Endpoints (ID a Mac's id):
//   ID/listen?token=T        WebSocket: the Mac's listen socket (one per id; a new one
//                            replaces the old)
//   ID/connect               WebSocket: a viewer; 503 without a listener, else the listener
//                            gets {"stream":NAME} and the viewer is bridged to
//   ID/stream/NAME?token=T   the Mac's WebSocket for that stream (byte for byte, both ways)
//   POST ID/push, ID/watch   Authorization: Bearer T; recorded with their headers and body,
//                            answered 200 unless a status was scripted
//   POST ID/mcp              the assistant connector's front door: Authorization: Bearer
//                            GRANT; a JSON-RPC request goes to the listener as one "mcp"
//                            call and its "mcpReply" body is the answer (200, JSON); a
//                            notification is answered 202 without a call; GET is 405
//
// Commands (each answered by {"event":"done","command":WORD}):
//   inbox ID TEXT      sends {"inbox":TEXT} to the listener
//   watchBack ID MS TOKEN …  sends {"watchBack":{"since":MS,"devices":[TOKEN,…]}} (MS: ms since 1970)
//   watchGone ID TOKEN …     sends {"watchGone":{"devices":[TOKEN,…]}}
//   stream ID NAME     sends {"stream":NAME} to the listener
//   raw ID TEXT        sends TEXT as it is
//   big ID BYTES       sends a text message of BYTES bytes
//   answer CODE …      the next POSTs to push are answered with these statuses, in order
//   delay MS           POSTs to push and watch are answered MS milliseconds after they came
//   pings off|on       stops reading from the listeners there are, so their pings go
//                      unanswered; "on" reads the listeners that come after it
//   drop ID            closes the listener's connection without a close message
//   refuse on|off      listen requests are answered 503 (the relay is down)
//   auth ID CLIENT     sends a sign-in {"mcpAuth":…} to the listener; the Mac's answer is
//                      right with the code 246810 ("mcpAuthResult" ok, "granted" printed
//                      with the grant), wrong with any other (2 tries left)
//   checkins off|on    check-ins go unanswered, or are answered again
//   quit
//
// A listener's check-in {"watch":{"boxes":[…]}} is answered {"watchOk":{"boxes":COUNT}}
// unless "checkins off" came.
//
// Printed: "listen" (id), "message" (id, text: what a listener sent), "closed" (id, code:
// the close code a listener sent, absent without one), "post" (path, headers, body),
// "connect" (id, stream), "bridged" (id, stream), "refused" (path, status), "granted" (id, grant).

#include <utility>

#include <boost/asio.hpp>
#include <boost/beast.hpp>
#include <nlohmann/json.hpp>

#include <array>
#include <cctype>
#include <cstdio>
#include <deque>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Socket = websocket::stream<beast::tcp_stream>;

std::mutex outputMutex;

void emit(const nlohmann::json& event) {
    std::lock_guard lock(outputMutex);
    std::cout << event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << std::endl;
}

std::string percentDecoded(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The path's segments after the relay's prefix, and the query's "token".
struct Target {
    std::vector<std::string> segments;
    std::string path;  // without the query
    std::optional<std::string> token;
};

Target parseTarget(const std::string& target) {
    Target t;
    std::size_t q = target.find('?');
    t.path = target.substr(0, q);
    if (q != std::string::npos) {
        std::istringstream query(target.substr(q + 1));
        std::string pair;
        while (std::getline(query, pair, '&'))
            if (pair.rfind("token=", 0) == 0) t.token = percentDecoded(pair.substr(6));
    }
    const std::string prefix = "/api/vantor-relay/v1/";
    if (t.path.rfind(prefix, 0) != 0) return t;
    std::istringstream rest(t.path.substr(prefix.size()));
    std::string segment;
    while (std::getline(rest, segment, '/')) t.segments.push_back(percentDecoded(segment));
    return t;
}

std::string randomName() {
    static std::mt19937_64 random{std::random_device{}()};
    static const char* digits = "0123456789abcdef";
    std::string name;
    for (int i = 0; i < 16; ++i) name += digits[random() % 16];
    return name;
}

struct Relay;

std::optional<std::string> firstLine(const std::string& file) {
    std::ifstream in(file);
    std::string line;
    if (!std::getline(in, line)) return std::nullopt;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) line.pop_back();
    return line;
}

// One WebSocket connection and its outgoing messages, written one at a time.
struct Peer : std::enable_shared_from_this<Peer> {
    Peer(Relay& relay, Socket socket) : relay(relay), ws(std::move(socket)) {}
    Relay& relay;
    Socket ws;
    beast::flat_buffer buffer;
    struct Out {
        std::string bytes;
        bool text;
    };
    std::deque<Out> out;
    bool writing = false;
    bool reading = false;
    bool closed = false;
    std::string role;  // "listener", "viewer", "stream"
    std::string id;
    std::weak_ptr<Peer> partner;  // the other end of a bridge

    void send(std::string bytes, bool text) {
        if (closed) return;
        out.push_back({std::move(bytes), text});
        writeNext();
    }
    void writeNext() {
        if (writing || out.empty() || closed) return;
        writing = true;
        ws.text(out.front().text);
        ws.async_write(asio::buffer(out.front().bytes), [self = shared_from_this()](beast::error_code e, std::size_t) {
            self->writing = false;
            self->out.pop_front();
            if (e) return self->gone(std::nullopt);
            self->writeNext();
        });
    }
    void readNext();
    void gone(std::optional<int> code);
    // Reads the connection's frames without answering any, until a close frame (its code is
    // told) or the end of the connection.
    std::string raw;
    std::array<char, 4096> chunk{};
    bool watching = false;
    void startWatching() {
        if (watching || closed) return;
        watching = true;
        watchRaw();
    }
    void watchRaw() {
        beast::get_lowest_layer(ws).socket().async_read_some(
            asio::buffer(chunk), [self = shared_from_this()](beast::error_code e, std::size_t n) {
                if (e) return self->gone(std::nullopt);
                self->raw.append(self->chunk.data(), n);
                while (self->raw.size() >= 2) {
                    std::size_t length = static_cast<unsigned char>(self->raw[1]) & 0x7f;
                    std::size_t header = 2 + (length == 126 ? 2 : length == 127 ? 8 : 0) + 4;
                    if (self->raw.size() < header) break;
                    if (length == 126) length = (std::size_t(static_cast<unsigned char>(self->raw[2])) << 8) |
                                                static_cast<unsigned char>(self->raw[3]);
                    else if (length == 127) {
                        length = 0;
                        for (int i = 0; i < 8; ++i) length = (length << 8) | static_cast<unsigned char>(self->raw[2 + i]);
                    }
                    if (self->raw.size() < header + length) break;
                    const int opcode = self->raw[0] & 0x0f;
                    std::string payload = self->raw.substr(header, length);
                    for (std::size_t i = 0; i < payload.size(); ++i) payload[i] ^= self->raw[header - 4 + i % 4];
                    self->raw.erase(0, header + length);
                    if (opcode == 8) {
                        std::optional<int> code;
                        if (payload.size() >= 2)
                            code = (static_cast<unsigned char>(payload[0]) << 8) | static_cast<unsigned char>(payload[1]);
                        return self->gone(code);
                    }
                }
                self->watchRaw();
            });
    }
    void drop() {
        beast::error_code ignored;
        beast::get_lowest_layer(ws).socket().shutdown(tcp::socket::shutdown_both, ignored);
        beast::get_lowest_layer(ws).socket().close(ignored);
    }
};

struct Relay {
    asio::io_context io;
    tcp::acceptor acceptor{io};
    std::vector<std::string> macs;  // remote folders, read at each request (a Mac makes its id on first use)
    std::map<std::string, std::shared_ptr<Peer>> listeners;
    std::map<std::string, std::shared_ptr<Peer>> waiting;  // stream name → viewer
    std::deque<int> answers;
    int delayMs = 0;
    // Connector calls waiting for the Mac's reply: call id → the assistant's connection.
    std::map<std::string, std::shared_ptr<beast::tcp_stream>> calls;
    bool readingListeners = true;
    bool refusing = false;
    bool answeringCheckIns = true;

    bool tokenFits(const std::string& id, const std::optional<std::string>& token) const {
        for (const std::string& folder : macs)
            if (firstLine(folder + "/mac-id") == id) return token && firstLine(folder + "/relay-token") == *token;
        return false;
    }

    void accept() {
        acceptor.async_accept([this](beast::error_code e, tcp::socket socket) {
            if (!e) serve(std::move(socket));
            accept();
        });
    }

    void serve(tcp::socket socket) {
        auto stream = std::make_shared<beast::tcp_stream>(std::move(socket));
        auto buffer = std::make_shared<beast::flat_buffer>();
        auto parser = std::make_shared<http::request_parser<http::string_body>>();
        parser->body_limit(4u << 20);
        http::async_read(*stream, *buffer, *parser,
                         [this, stream, buffer, parser](beast::error_code e, std::size_t) {
                             if (e) return;
                             route(stream, parser->release());
                         });
    }

    void answer(const std::shared_ptr<beast::tcp_stream>& stream, http::status status, const std::string& path) {
        if (status != http::status::ok) emit({{"event", "refused"}, {"path", path}, {"status", static_cast<int>(status)}});
        auto response = std::make_shared<http::response<http::string_body>>(status, 11);
        response->set(http::field::content_type, "application/json");
        response->body() = "{}";
        response->keep_alive(false);
        response->prepare_payload();
        http::async_write(*stream, *response, [stream, response](beast::error_code, std::size_t) {
            beast::error_code ignored;
            stream->socket().shutdown(tcp::socket::shutdown_both, ignored);
        });
    }

    void reply(const std::shared_ptr<beast::tcp_stream>& stream, http::status status, const std::string& body) {
        auto response = std::make_shared<http::response<http::string_body>>(status, 11);
        if (!body.empty()) response->set(http::field::content_type, "application/json");
        response->body() = body;
        response->keep_alive(false);
        response->prepare_payload();
        http::async_write(*stream, *response, [stream, response](beast::error_code, std::size_t) {
            beast::error_code ignored;
            stream->socket().shutdown(tcp::socket::shutdown_both, ignored);
        });
    }

    // A message of the Mac's listener: a connector reply goes back to its call, a sign-in
    // answer is judged.
    void fromListener(const std::string& id, const std::string& text) {
        nlohmann::json message = nlohmann::json::parse(text, nullptr, false);
        if (!message.is_object()) return;
        if (auto w = message.find("watch"); w != message.end() && w->is_object()) {
            auto boxes = w->find("boxes");
            if (answeringCheckIns && boxes != w->end() && boxes->is_array())
                if (std::shared_ptr<Peer> peer = listener(id))
                    peer->send(nlohmann::json{{"watchOk", {{"boxes", boxes->size()}}}}.dump(), true);
        }
        if (auto r = message.find("mcpReply"); r != message.end() && r->is_object()) {
            auto call = calls.find(r->value("id", ""));
            if (call == calls.end()) return;
            const nlohmann::json& body = (*r)["body"];
            if (body.is_null()) reply(call->second, http::status::accepted, "");
            else reply(call->second, http::status::ok, body.dump());
            calls.erase(call);
        }
        if (auto a = message.find("mcpAuthAnswer"); a != message.end() && a->is_object() && a->value("allow", false)) {
            const bool right = a->value("code", "") == "246810";
            if (std::shared_ptr<Peer> peer = listener(id))
                peer->send(nlohmann::json{{"mcpAuthResult", {{"id", a->value("id", "")}, {"ok", right}, {"triesLeft", right ? 0 : 2}}}}.dump(), true);
            if (right) emit({{"event", "granted"}, {"id", id}, {"grant", a->value("grant", "")}});
        }
    }

    void route(std::shared_ptr<beast::tcp_stream> stream, http::request<http::string_body> request) {
        Target target = parseTarget(std::string(request.target()));
        const auto& s = target.segments;
        if (s.size() == 2 && s[1] == "mcp") {
            if (request.method() != http::verb::post) return answer(stream, http::status::method_not_allowed, target.path);
            std::string auth(request[http::field::authorization]);
            if (auth.rfind("Bearer ", 0) != 0) return answer(stream, http::status::unauthorized, target.path);
            nlohmann::json body = nlohmann::json::parse(request.body(), nullptr, false);
            if (!body.is_object()) return answer(stream, http::status::bad_request, target.path);
            if (!body.contains("id")) return reply(stream, http::status::accepted, "");
            std::shared_ptr<Peer> mac = listener(s[0]);
            if (!mac) return answer(stream, http::status::service_unavailable, target.path);
            const std::string call = randomName();
            calls[call] = stream;
            mac->send(nlohmann::json{{"mcp", {{"id", call}, {"kind", "call"}, {"grant", auth.substr(7)}, {"body", body}}}}.dump(), true);
            return;
        }
        if (request.method() == http::verb::post && s.size() == 2 && (s[1] == "push" || s[1] == "watch")) {
            std::string auth(request[http::field::authorization]);
            std::optional<std::string> bearer;
            if (auth.rfind("Bearer ", 0) == 0) bearer = auth.substr(7);
            if (!tokenFits(s[0], bearer)) return answer(stream, http::status::unauthorized, target.path);
            nlohmann::json headers = nlohmann::json::object();
            for (const auto& field : request) headers[std::string(field.name_string())] = std::string(field.value());
            emit({{"event", "post"}, {"path", target.path}, {"headers", headers}, {"body", request.body()}});
            int status = 200;
            if (s[1] == "push" && !answers.empty()) {
                status = answers.front();
                answers.pop_front();
            }
            if (delayMs <= 0) return answer(stream, static_cast<http::status>(status), target.path);
            auto timer = std::make_shared<asio::steady_timer>(io, std::chrono::milliseconds(delayMs));
            timer->async_wait([this, timer, stream, status, path = target.path](beast::error_code) {
                answer(stream, static_cast<http::status>(status), path);
            });
            return;
        }
        if (!websocket::is_upgrade(request) || s.size() < 2) return answer(stream, http::status::not_found, target.path);
        const std::string& id = s[0];
        if (s[1] == "listen" && s.size() == 2) {
            if (!tokenFits(id, target.token)) return answer(stream, http::status::unauthorized, target.path);
            if (refusing) return answer(stream, http::status::service_unavailable, target.path);
            return upgrade(stream, std::move(request), [this, id](std::shared_ptr<Peer> peer) {
                peer->role = "listener";
                peer->id = id;
                if (auto old = listeners.find(id); old != listeners.end()) old->second->drop();
                listeners[id] = peer;
                emit({{"event", "listen"}, {"id", id}});
                if (readingListeners) peer->readNext();
            });
        }
        if (s[1] == "connect" && s.size() == 2) {
            auto listener = listeners.find(id);
            if (listener == listeners.end()) return answer(stream, http::status::service_unavailable, target.path);
            return upgrade(stream, std::move(request), [this, id](std::shared_ptr<Peer> peer) {
                peer->role = "viewer";
                peer->id = id;
                std::string name = randomName();
                waiting[name] = peer;
                emit({{"event", "connect"}, {"id", id}, {"stream", name}});
                auto listener = listeners.find(id);
                if (listener == listeners.end()) return peer->drop();
                listener->second->send(nlohmann::json{{"stream", name}}.dump(), true);
            });
        }
        if (s[1] == "stream" && s.size() == 3) {
            if (!tokenFits(id, target.token)) return answer(stream, http::status::unauthorized, target.path);
            auto viewer = waiting.find(s[2]);
            if (viewer == waiting.end()) return answer(stream, http::status::not_found, target.path);
            std::shared_ptr<Peer> other = viewer->second;
            waiting.erase(viewer);
            return upgrade(stream, std::move(request), [id, other, name = s[2]](std::shared_ptr<Peer> peer) {
                peer->role = "stream";
                peer->id = id;
                peer->partner = other;
                other->partner = peer;
                emit({{"event", "bridged"}, {"id", id}, {"stream", name}});
                peer->readNext();
                other->readNext();
            });
        }
        answer(stream, http::status::not_found, target.path);
    }

    template <class Then>
    void upgrade(std::shared_ptr<beast::tcp_stream> stream, http::request<http::string_body> request, Then then) {
        auto peer = std::make_shared<Peer>(*this, Socket(std::move(*stream)));
        peer->ws.read_message_max(64u << 20);
        peer->ws.async_accept(request, [peer, then](beast::error_code e) {
            if (e) return;
            then(peer);
        });
    }

    std::shared_ptr<Peer> listener(const std::string& id) {
        auto it = listeners.find(id);
        return it == listeners.end() ? nullptr : it->second;
    }

    // A read that has just answered a ping is writing the pong and has no read on the socket
    // for a cancel to end; "done" waits until every listener's read has ended.
    void silenceListeners() {
        bool stillReading = false;
        for (auto& [key, peer] : listeners) {
            if (!peer->reading) continue;
            stillReading = true;
            beast::error_code ignored;
            beast::get_lowest_layer(peer->ws).socket().cancel(ignored);
        }
        if (!stillReading) return emit({{"event", "done"}, {"command", "pings"}});
        asio::post(io, [this] { silenceListeners(); });
    }

    void command(const std::string& line) {
        std::istringstream in(line);
        std::string word, id;
        in >> word;
        auto rest = [&] {
            std::string text;
            std::getline(in, text);
            if (!text.empty() && text.front() == ' ') text.erase(0, 1);
            return text;
        };
        if (word == "inbox" || word == "stream" || word == "raw" || word == "big") {
            in >> id;
            std::string text = rest();
            std::shared_ptr<Peer> peer = listener(id);
            if (peer) {
                if (word == "inbox") peer->send(nlohmann::json{{"inbox", text}}.dump(), true);
                else if (word == "stream") peer->send(nlohmann::json{{"stream", text}}.dump(), true);
                else if (word == "raw") peer->send(text, true);
                else peer->send(std::string(std::stoull(text), 'x'), true);
            }
        } else if (word == "watchBack" || word == "watchGone") {
            in >> id;
            double since = 0;
            if (word == "watchBack") in >> since;
            nlohmann::json devices = nlohmann::json::array();
            std::string token;
            while (in >> token) devices.push_back(token);
            nlohmann::json body{{"devices", devices}};
            if (word == "watchBack") body["since"] = since;
            if (std::shared_ptr<Peer> peer = listener(id)) peer->send(nlohmann::json{{word, body}}.dump(), true);
        } else if (word == "answer") {
            int code;
            while (in >> code) answers.push_back(code);
        } else if (word == "delay") {
            in >> delayMs;
        } else if (word == "pings") {
            readingListeners = rest() == "on";
            // Pongs go out from within a read: the reads of the listeners there are now
            // are given up for good; listeners that come later are read again.
            if (!readingListeners) return silenceListeners();
        } else if (word == "drop") {
            in >> id;
            if (std::shared_ptr<Peer> peer = listener(id)) peer->drop();
        } else if (word == "auth") {
            in >> id;
            if (std::shared_ptr<Peer> peer = listener(id))
                peer->send(nlohmann::json{{"mcpAuth", {{"id", "auth-" + randomName()}, {"client", rest()}, {"redirect", "claude.ai"}}}}.dump(), true);
        } else if (word == "checkins") {
            answeringCheckIns = rest() == "on";
        } else if (word == "refuse") {
            refusing = rest() == "on";
        } else if (word == "quit") {
            io.stop();
        }
        emit({{"event", "done"}, {"command", word}});
    }
};

void Peer::readNext() {
    if (reading || closed) return;
    // A read that ended with a message just as the listeners were silenced was not there for
    // the cancel: this listener is watched from here on as well.
    if (role == "listener" && !relay.readingListeners) return startWatching();
    reading = true;
    ws.async_read(buffer, [self = shared_from_this()](beast::error_code e, std::size_t) {
        self->reading = false;
        if (e == asio::error::operation_aborted && self->role == "listener" && !self->relay.readingListeners)
            return self->startWatching();  // silenced: only a close is looked for
        if (e) {
            std::optional<int> code;
            if (self->ws.reason().code != websocket::close_code::none) code = static_cast<int>(self->ws.reason().code);
            return self->gone(code);
        }
        std::string bytes = beast::buffers_to_string(self->buffer.data());
        self->buffer.consume(self->buffer.size());
        if (std::shared_ptr<Peer> other = self->partner.lock()) {
            other->send(std::move(bytes), self->ws.got_text());
        } else if (self->role == "listener") {
            emit({{"event", "message"}, {"id", self->id}, {"text", bytes}});
            self->relay.fromListener(self->id, bytes);
        }
        self->readNext();
    });
}

void Peer::gone(std::optional<int> code) {
    if (closed) return;
    closed = true;
    if (role == "listener") {
        nlohmann::json event{{"event", "closed"}, {"id", id}};
        if (code) event["code"] = *code;
        emit(event);
        auto it = relay.listeners.find(id);
        if (it != relay.listeners.end() && it->second.get() == this) relay.listeners.erase(it);
    }
    drop();
    if (std::shared_ptr<Peer> other = partner.lock()) other->drop();
}


}  // namespace

int main(int argc, char** argv) {
    Relay relay;
    unsigned short port = 0;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--port" && i + 1 < argc) {
            port = static_cast<unsigned short>(std::stoi(argv[++i]));
        } else if (arg == "--mac" && i + 1 < argc) {
            relay.macs.push_back(argv[++i]);
        } else {
            std::cerr << "usage: fake-relay [--port P] --mac FOLDER [--mac FOLDER ...]\n";
            return 2;
        }
    }
    tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), port);
    relay.acceptor.open(endpoint.protocol());
    relay.acceptor.set_option(asio::socket_base::reuse_address(true));
    relay.acceptor.bind(endpoint);
    relay.acceptor.listen();
    port = relay.acceptor.local_endpoint().port();
    relay.accept();
    emit({{"event", "listening"},
          {"port", port},
          {"base", "ws://127.0.0.1:" + std::to_string(port) + "/api/vantor-relay/v1/"}});
    auto guard = asio::make_work_guard(relay.io);
    std::thread commands([&relay] {
        std::string line;
        while (std::getline(std::cin, line)) asio::post(relay.io, [&relay, line] { relay.command(line); });
        asio::post(relay.io, [&relay] { relay.io.stop(); });
    });
    commands.detach();
    relay.io.run();
    std::cout.flush();
    std::_Exit(0);
}
