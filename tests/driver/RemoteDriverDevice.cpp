// The simulated phone (`device`) and the sealed-text opener (`open-box`).

#include "RemoteDriverLink.hpp"
#include "RemoteDriverLinkLines.hpp"

#include "LinkCore/RemoteIdentity.hpp"
#include "Platform/Base64.hpp"
#include "RemoteCore/LinkFlavor.hpp"
#include "RemoteCore/RemoteHello.hpp"
#include "RemoteCore/SecureChannel.hpp"
#include "RemoteCore/TCPPipe.hpp"
#include "RemoteCore/UrlText.hpp"
#include "RemoteCore/VantorRelayURL.hpp"
#include "RemoteCore/WebSocketPipe.hpp"
#include "RemoteCore/Wire/LiveProgress.hpp"

#include <condition_variable>
#include <cstdio>

using namespace Remote;

namespace {

int fail(const std::string& why) {
    std::fprintf(stderr, "remote-driver: %s\n", why.c_str());
    return 2;
}

nlohmann::json messageJson(const Term::TermMessage& message) {
    std::optional<std::string> text = Term::wireEncoder.encode(message);
    return nlohmann::json::parse(text.value_or("{}"), nullptr, false);
}

int device(const std::vector<std::string>& args, const LinkDriverOptions& options) {
    std::optional<std::string> relayID, address, code;
    bool main = false;
    std::vector<std::string> rest;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--relay" && i + 1 < args.size()) relayID = args[++i];
        else if (args[i] == "--code" && i + 1 < args.size()) code = args[++i];
        else if (args[i] == "--main") main = true;
        else rest.push_back(args[i]);
    }
    if (rest.size() != (relayID ? 1u : 2u)) return fail("device HOST:PORT|--relay MACID KEY [--code C] [--main]");
    if (!relayID) address = rest[0];
    std::optional<std::string> key = base64URLDecoded(rest.back());
    if (!key || key->size() != 32) return fail("KEY must be a 32-byte key in base64url");

    std::unique_ptr<MessagePipe> pipe;
    if (relayID) {
        pipe = std::make_unique<WebSocketPipe>(VantorRelayURL::connect(*relayID), options.ca);
    } else {
        std::size_t colon = address->rfind(':');
        if (colon == std::string::npos) return fail("HOST:PORT");
        pipe = std::make_unique<TCPPipe>(TcpConnection::to(address->substr(0, colon),
                                                           static_cast<std::uint16_t>(std::stoi(address->substr(colon + 1)))));
    }
    std::shared_ptr<LinkQueue> queue = LinkQueue::make("device");
    auto channel = SecureChannel::make(std::move(pipe), NoiseIK::Role::initiator, RemoteIdentity::viewerKey(), *key,
                                       queue, main ? LinkFlavor::main : LinkFlavor::notch);
    std::mutex m;
    std::condition_variable changed;
    bool ready = false, closed = false;
    channel->onEvent = [&](SecureChannel::Event e) {
        switch (e.kind) {
        case SecureChannel::Event::Kind::ready:
            emitLine({{"event", "ready"}, {"hello", nlohmann::json::parse(e.peerHello, nullptr, false)}});
            break;
        case SecureChannel::Event::Kind::frame:
            if (e.frame.kind == Term::TermFrame::Kind::control) {
                emitLine({{"event", "message"}, {"message", messageJson(e.frame.message)}});
            } else {
                emitLine({{"event", "frame"},
                          {"kind", e.frame.kind == Term::TermFrame::Kind::input ? "input" : "output"},
                          {"session", e.frame.session},
                          {"bytes", e.frame.bytes.size()}});
            }
            break;
        case SecureChannel::Event::Kind::closed:
            emitLine({{"event", "closed"}, {"reason", e.reason ? nlohmann::json(*e.reason) : nlohmann::json()}});
            break;
        }
        std::lock_guard lock(m);
        ready = ready || e.kind == SecureChannel::Event::Kind::ready;
        closed = closed || e.kind == SecureChannel::Event::Kind::closed;
        changed.notify_all();
    };
    channel->start(RemoteHello::make("phone", std::nullopt, code).encoded().value_or("{}"));
    {
        std::unique_lock lock(m);
        changed.wait(lock, [&] { return ready || closed; });
        if (closed) return 1;
    }
    if (main) channel->send(Term::TermFrame::control(Term::controlMessage("list")));
    std::string line;
    while (std::getline(std::cin, line)) {
        std::optional<Term::TermMessage> message;
        try {
            message = Term::wireDecoder.decode<Term::TermMessage>(line);
        } catch (const Json::JsonError& e) {
            emitLine({{"event", "error"}, {"reason", e.what()}});
            continue;
        }
        channel->send(Term::TermFrame::control(*message));
    }
    channel->close();
    std::unique_lock lock(m);
    changed.wait_for(lock, std::chrono::seconds(5), [&] { return closed; });
    return 0;
}

int openBox(const std::vector<std::string>& args) {
    if (args.size() != 3) return fail("open-box KEY TEXT");
    std::optional<std::string> key = Base64::decoded(args[1]);
    std::optional<std::string> inside = key ? SealedBox::openBytes(args[2], *key) : std::nullopt;
    emitLine(inside ? nlohmann::json::parse(*inside, nullptr, false) : nlohmann::json("nothing"));
    return inside ? 0 : 1;
}

}  // namespace

bool linkDriverOption(const std::string& name, const std::string& value, LinkDriverOptions& options) {
    if (name == "--registry") options.registry = value;
    else if (name == "--relay") VantorRelayURL::setBase(value);  // a refused one is logged
    else if (name == "--ca") options.ca = value;
    else return false;
    return true;
}

int notchCommand(const std::vector<std::string>& args, const LinkDriverOptions& options);

std::optional<int> linkDriverCommand(const std::vector<std::string>& args, const LinkDriverOptions& options) {
    if (args[0] == "device") return device(args, options);
    if (args[0] == "open-box") return openBox(args);
    if (args[0] == "notch") return notchCommand(args, options);
    return std::nullopt;
}
