// The remote driver's link to a paired Mac: one MacPeer on a main queue of its own.

#include "LinkCore/RemoteIdentity.hpp"
#include "Platform/Discovery.hpp"
#include "RemoteCore/MacPeer.hpp"
#include "RemoteCore/UrlText.hpp"
#include "RemoteCore/VantorRelayURL.hpp"
#include "RemoteDriverLines.hpp"
#include "RemoteDriverPeer.hpp"

#include <iostream>
#include <sstream>

namespace RemoteDriverPeer {

namespace {

using namespace Remote;
using RemoteDriverLines::emit;

std::string yesNo(bool value) { return value ? "true" : "false"; }

// Prints what changed since the last report of each property.
struct Reporter {
    std::optional<MacPeer::State> state;
    std::optional<bool> viaRelay;
    std::optional<std::optional<RemoteStatus>> status;
    std::optional<std::optional<RemoteResult>> notice;

    void look(const MacPeer& peer) {
        if (state != peer.state() || viaRelay != peer.viaRelay()) {
            state = peer.state();
            viaRelay = peer.viaRelay();
            emit({{"event", "state"}, {"state", state->text()}, {"viaRelay", yesNo(*viaRelay)}});
        }
        if (status != peer.status()) {
            status = peer.status();
            emit({{"event", "status"}, {"macName", *status ? std::optional((*status)->macName) : std::nullopt}});
        }
        if (notice != peer.notice()) {
            notice = peer.notice();
            emit({{"event", "notice"},
                  {"ok", *notice ? std::optional(yesNo((*notice)->ok)) : std::nullopt},
                  {"message", *notice ? std::optional((*notice)->message) : std::nullopt}});
        }
    }
};

void command(MacPeer& peer, const std::string& line) {
    std::istringstream words(line);
    std::string verb;
    words >> verb;
    if (verb == "connect") {
        peer.connect();
    } else if (verb == "disconnect") {
        peer.disconnect();
    } else if (verb == "status") {
        peer.requestStatus();
    } else if (verb == "quit") {
        RemoteApp app;
        std::string force;
        words >> app.name >> app.bundlePath >> app.pid >> force;
        peer.quit(app, force == "force");
    } else if (verb == "stop") {
        RemoteTask task;
        words >> task.pid;
        peer.stop(task);
    } else if (verb == "screen") {
        peer.openScreen([](std::optional<std::uint16_t> port, std::optional<RemoteScreen::Refusal> refusal) {
            if (port) emit({{"event", "screen"}, {"port", std::to_string(*port)}});
            else emit({{"event", "screen"}, {"refusal", std::string(RemoteScreen::rawValue(*refusal))}});
        });
    } else if (!verb.empty()) {
        std::cerr << "remote-driver: peer: unknown command " << verb << "\n";
    }
}

}  // namespace

int peer(const std::vector<std::string>& args, std::chrono::milliseconds deadline) {
    std::optional<PairingInfo> pairing;
    MacPeer::Paired paired;
    std::size_t next = 2;
    LinkFlavor flavor = LinkFlavor::main;
    if (args[1].find("://") != std::string::npos) {
        pairing = PairingInfo::parse(args[1], LinkFlavor::main);
        if (!pairing) {
            std::cerr << "remote-driver: peer: not a pairing link\n";
            return 2;
        }
    } else {
        std::optional<std::string> key = args.size() > 3 ? base64URLDecoded(args[2]) : std::nullopt;
        if (!key) {
            std::cerr << "remote-driver: peer: MACID KEY NAME\n";
            return 2;
        }
        paired = MacPeer::Paired{args[1], args[3], *key};
        next = 4;
    }
    SerialQueue main("main");
    MacPeer::Surroundings around;
    around.main = main.queue();
    around.handshakeDeadline = deadline;
    for (std::size_t i = next; i < args.size(); ++i) {
        if (args[i] == "--notch") {
            flavor = LinkFlavor::notch;
        } else if (i + 1 < args.size() && args[i] == "--registry") {
            around.discovery = Discovery::folder(args[++i]);
        } else if (i + 1 < args.size() && args[i] == "--relay") {
            if (!VantorRelayURL::setBase(args[++i])) return 2;
        } else {
            std::cerr << "remote-driver: peer: unknown option " << args[i] << "\n";
            return 2;
        }
    }

    std::shared_ptr<MacPeer> peer;
    auto reporter = std::make_shared<Reporter>();
    main.sync([&] {
        peer = pairing ? MacPeer::make(*pairing, RemoteIdentity::viewerKey(), RemoteIdentity::deviceName(), flavor, around)
                       : MacPeer::make(paired, std::nullopt, RemoteIdentity::viewerKey(), RemoteIdentity::deviceName(),
                                       flavor, around);
        std::weak_ptr<MacPeer> weak = peer;
        peer->changed = [weak, reporter] {
            if (auto self = weak.lock()) reporter->look(*self);
        };
        peer->renamed = [](const MacPeer::Paired& p) { emit({{"event", "renamed"}, {"name", p.macName}}); };
        peer->ready = [] { emit({{"event", "ready"}}); };
        peer->registered = [](bool on) { emit({{"event", "registered"}, {"ok", yesNo(on)}}); };
        peer->received = [](const Term::TermMessage& m) { emit({{"event", "received"}, {"op", m.op}}); };
        peer->screenEnded = [] { emit({{"event", "screenEnded"}}); };
        reporter->look(*peer);
        peer->connect();
    });
    std::string line;
    while (std::getline(std::cin, line)) {
        main.sync([&] { command(*peer, line); });
    }
    main.sync([&] { peer->disconnect(); });
    main.sync([&] { peer.reset(); });
    return 0;
}

}  // namespace RemoteDriverPeer
