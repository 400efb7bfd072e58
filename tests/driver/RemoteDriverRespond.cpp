// The remote driver's paired Mac: canned replies by op, screen bytes echoed.

#include "LinkCore/RemoteIdentity.hpp"
#include "Platform/Discovery.hpp"
#include "Platform/Files.hpp"
#include "RemoteCore/SecureChannel.hpp"
#include "RemoteCore/TcpListener.hpp"
#include "RemoteDriverLines.hpp"
#include "RemoteDriverPeer.hpp"

#include <iostream>
#include <map>
#include <mutex>
#include <thread>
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

}  // namespace

int respond(const std::vector<std::string>& args, std::chrono::milliseconds deadline) {
    const auto port = static_cast<std::uint16_t>(std::stoi(args[1]));
    Answers answers;
    std::string name = RemoteIdentity::deviceName();
    std::optional<std::string> registry;
    bool silent = false;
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
    std::shared_ptr<LinkQueue> queue = LinkQueue::make("respond");
    auto links = std::make_shared<Links>();
    std::thread([links] { readCommands(*links); }).detach();
    auto replies = std::make_shared<const Answers>(std::move(answers));
    std::vector<int> held;  // --silent: accepted, never read
    for (int n = 1;; ++n) {
        int fd = listener.accept();
        if (fd < 0) return 1;
        if (silent) {
            emit({{"event", "accepted"}, {"link", std::to_string(n)}});
            held.push_back(fd);
            continue;
        }
        const std::string link = std::to_string(n);
        auto channel = SecureChannel::make(std::make_unique<TCPPipe>(TcpConnection::accepted(fd)),
                                           NoiseIK::Role::responder, RemoteIdentity::identityKey(), std::nullopt,
                                           queue, LinkFlavor::main, deadline);
        std::weak_ptr<SecureChannel> weak = channel;
        channel->authorize = [name](const std::string& key, const std::string& hello) -> std::optional<std::string> {
            std::optional<RemoteHello> decoded = RemoteHello::decoded(hello);
            if (!decoded || !RemoteIdentity::authorize(key, *decoded)) return std::nullopt;
            return RemoteHello::make(name, RemoteIdentity::macID()).encoded();
        };
        channel->onEvent = [weak, link, n, links, replies](SecureChannel::Event e) {
            report(e, link);
            auto self = weak.lock();
            if (!self) return;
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
        std::lock_guard lock(links->mutex);
        links->all.push_back(std::move(channel));
    }
}

}  // namespace RemoteDriverPeer
