// The remote driver's paired Mac: canned replies by op, screen bytes echoed.

#include "LinkCore/RemoteIdentity.hpp"
#include "Platform/Discovery.hpp"
#include "Platform/Files.hpp"
#include "RemoteCore/SecureChannel.hpp"
#include "RemoteCore/TcpListener.hpp"
#include "RemoteCore/VantorRelayURL.hpp"
#include "RemoteCore/WebSocketPipe.hpp"
#include "RemoteDriverLines.hpp"
#include "RemoteDriverPeer.hpp"

#include <cctype>
#include <iostream>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <unistd.h>

namespace RemoteDriverPeer {

namespace {

using namespace Remote;
using RemoteDriverLines::emit;

// The replies of the answers file by op.
using Answers = std::map<std::string, std::vector<Term::TermMessage>>;

std::optional<Answers> readAnswers(const std::string& file) {
    std::optional<std::string> text = Files::readRegular(file, 16ull << 20);
    if (!text) return std::nullopt;
    try {
        Answers answers;
        Json::Value all = Json::Value::parse(*text, Json::Form::wire);
        for (const auto& [op, value] : all.members()) {
            std::vector<Term::TermMessage>& replies = answers[op];
            if (value.isArray()) {
                for (const Json::Value& one : value.elements()) Json::decode(one, replies.emplace_back());
            } else {
                Json::decode(value, replies.emplace_back());
            }
        }
        return answers;
    } catch (const Json::JsonError& e) {
        std::cerr << "remote-driver: " << file << ": " << e.what() << "\n";
        return std::nullopt;
    }
}

struct Links {
    std::mutex mutex;
    std::map<int, std::shared_ptr<SecureChannel>> ready;
    std::vector<std::shared_ptr<SecureChannel>> all;
};

// What every link of the responder shares.
struct Setup {
    std::shared_ptr<LinkQueue> queue;
    std::chrono::milliseconds deadline;
    std::string name;
    std::shared_ptr<Links> links;
    std::shared_ptr<const Answers> replies;
};

void report(const SecureChannel::Event& e, const std::string& link) {
    switch (e.kind) {
    case SecureChannel::Event::Kind::ready: emit({{"event", "ready"}, {"link", link}, {"hello", e.peerHello}}); break;
    case SecureChannel::Event::Kind::frame:
        if (e.frame.kind == Term::TermFrame::Kind::control) {
            emit({{"event", "control"},
                  {"link", link},
                  {"op", e.frame.message.op},
                  {"session", e.frame.message.session},
                  {"data", e.frame.message.data}});
        } else {
            // Screen streams carry many megabytes: the bytes are printed only while they are few.
            emit({{"event", "frame"},
                  {"link", link},
                  {"kind", std::to_string(static_cast<int>(e.frame.kind))},
                  {"session", e.frame.session},
                  {"size", std::to_string(e.frame.bytes.size())},
                  {"bytes", e.frame.bytes.size() <= 4096 ? std::optional(e.frame.bytes) : std::nullopt}});
        }
        break;
    case SecureChannel::Event::Kind::closed: emit({{"event", "closed"}, {"link", link}, {"reason", e.reason}}); break;
    }
}

// Standard input: "drop" and "send JSON".
void readCommands(Links& links) {
    std::string line;
    while (std::getline(std::cin, line)) {
        std::vector<std::shared_ptr<SecureChannel>> ready;
        {
            std::lock_guard lock(links.mutex);
            for (auto& [n, channel] : links.ready) ready.push_back(channel);
            if (line == "drop") links.ready.clear();
        }
        if (line == "drop") {
            for (auto& channel : ready) channel->close();
        } else if (line.rfind("send ", 0) == 0) {
            std::optional<Term::TermMessage> message = Json::fromJson<Term::TermMessage>(line.substr(5), Json::Form::wire);
            if (!message) {
                std::cerr << "remote-driver: not a message: " << line.substr(5) << "\n";
                continue;
            }
            for (auto& channel : ready) channel->send(Term::TermFrame::control(*message));
        }
    }
}

// Answers one link over `pipe` as the paired Mac.
void answerOn(std::unique_ptr<MessagePipe> pipe, int n, const Setup& setup) {
    const std::string link = std::to_string(n);
    auto channel = SecureChannel::make(std::move(pipe), NoiseIK::Role::responder, RemoteIdentity::identityKey(),
                                       std::nullopt, setup.queue, LinkFlavor::main, setup.deadline);
    std::weak_ptr<SecureChannel> weak = channel;
    channel->authorize = [name = setup.name](const std::string& key, const std::string& hello) -> std::optional<std::string> {
        std::optional<RemoteHello> decoded = RemoteHello::decoded(hello);
        if (!decoded || !RemoteIdentity::authorize(key, *decoded)) return std::nullopt;
        return RemoteHello::make(name, RemoteIdentity::macID()).encoded();
    };
    auto seen = std::make_shared<bool>(false);
    channel->onEvent = [weak, link, n, seen, links = setup.links, replies = setup.replies](SecureChannel::Event e) {
        report(e, link);
        auto self = weak.lock();
        if (!self) return;
        // The device is seen once a frame of it decrypted, not at a first message anyone may copy.
        if (e.kind == SecureChannel::Event::Kind::frame && !std::exchange(*seen, true))
            if (std::optional<std::string> key = self->peerStaticKey()) RemoteIdentity::noteSeen(*key);
        if (e.kind == SecureChannel::Event::Kind::ready) {
            std::lock_guard lock(links->mutex);
            links->ready[n] = self;
        } else if (e.kind == SecureChannel::Event::Kind::closed) {
            std::lock_guard lock(links->mutex);
            links->ready.erase(n);
        } else if (e.frame.kind == Term::TermFrame::Kind::input) {
            self->send(Term::TermFrame::output(e.frame.session, std::move(e.frame.bytes)));
        } else if (e.frame.kind == Term::TermFrame::Kind::control) {
            auto found = replies->find(e.frame.message.op);
            if (found == replies->end()) return;
            for (Term::TermMessage reply : found->second) {
                if (!reply.session) reply.session = e.frame.message.session;
                self->send(Term::TermFrame::control(std::move(reply)));
            }
        }
    };
    channel->start();
    std::lock_guard lock(setup.links->mutex);
    setup.links->all.push_back(std::move(channel));
}

// A stream name the relay may hand out: it goes into an address.
bool plainStreamName(const std::string& name) {
    if (name.empty() || name.size() > 128) return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_' && c != '~' && c != '-') return false;
    return true;
}

// Listens at the relay: every {"stream":NAME} it hands over becomes one link over its stream address.
std::shared_ptr<MessagePipe> listenAtRelay(const Setup& setup) {
    auto pipe = std::shared_ptr<MessagePipe>(
        std::make_unique<WebSocketPipe>(VantorRelayURL::listen(RemoteIdentity::macID(), RemoteIdentity::relayToken())));
    auto streams = std::make_shared<int>(1000);
    pipe->start(
        setup.queue, [] { emit({{"event", "relay"}, {"state", "listening"}}); },
        [setup, streams](std::string message) {
            std::optional<Json::Value> name;
            try {
                name = Json::Value::parse(message, Json::Form::wire).member("stream");
            } catch (const Json::JsonError&) {
            }
            if (!name || !plainStreamName(name->asText())) return;
            emit({{"event", "relay"}, {"state", "stream"}});
            answerOn(std::make_unique<WebSocketPipe>(VantorRelayURL::stream(RemoteIdentity::macID(), name->asText(),
                                                                            RemoteIdentity::relayToken())),
                     ++*streams, setup);
        },
        [](std::optional<std::string> reason) { emit({{"event", "relay"}, {"state", "closed"}, {"reason", reason}}); });
    return pipe;
}

}  // namespace

int respond(const std::vector<std::string>& args, std::chrono::milliseconds deadline) {
    const auto port = static_cast<std::uint16_t>(std::stoi(args[1]));
    Answers answers;
    std::string name = RemoteIdentity::deviceName();
    std::optional<std::string> registry;
    bool silent = false;
    bool relay = false;
    for (std::size_t i = 2; i < args.size(); ++i) {
        if (args[i] == "--silent") {
            silent = true;
        } else if (i + 1 < args.size() && args[i] == "--answers") {
            std::optional<Answers> read = readAnswers(args[++i]);
            if (!read) return 2;
            answers = std::move(*read);
        } else if (i + 1 < args.size() && args[i] == "--name") {
            name = args[++i];
        } else if (i + 1 < args.size() && args[i] == "--registry") {
            registry = args[++i];
        } else if (i + 1 < args.size() && args[i] == "--relay") {
            if (!VantorRelayURL::setBase(args[++i])) return 2;
            relay = true;
        } else {
            std::cerr << "remote-driver: respond: unknown option " << args[i] << "\n";
            return 2;
        }
    }

    TcpListener listener("127.0.0.1", port);
    std::unique_ptr<Discovery::Handle> announced;
    if (registry) {
        announced = Discovery::folder(*registry)->publish(name, LinkFlavor::main.bonjourType, listener.port(),
                                                          {{"id", RemoteIdentity::macID()}});
    }
    emit({{"event", "listening"}, {"port", std::to_string(listener.port())}});
    auto links = std::make_shared<Links>();
    Setup setup{LinkQueue::make("respond"), deadline, name, links, std::make_shared<const Answers>(std::move(answers))};
    std::thread([links] { readCommands(*links); }).detach();
    std::shared_ptr<MessagePipe> atRelay;
    if (relay) atRelay = listenAtRelay(setup);
    std::vector<int> held;  // --silent: accepted, never read
    for (int n = 1;; ++n) {
        int fd = listener.accept();
        if (fd < 0) return 1;
        if (silent) {
            emit({{"event", "accepted"}, {"link", std::to_string(n)}});
            held.push_back(fd);
            continue;
        }
        answerOn(std::make_unique<TCPPipe>(TcpConnection::accepted(fd)), n, setup);
    }
}

}  // namespace RemoteDriverPeer
