// Drives the secure link from outside, one command per run, so the tests can check it between
// processes and against peers of their own. Not installed. Events go to standard output as
// JSON lines ({"event":…}).
//
//   remote-driver [OPTIONS] pair
//       opens a pairing; prints {"event":"pairing","link":…,"code":…}, or
//       {"event":"error","reason":…} and exits 1 when none could be opened.
//   remote-driver [OPTIONS] respond PORT [--answers FILE] [--name NAME] [--registry DIR] [--silent]
//       the paired Mac: RemoteDriverPeer.hpp.
//   remote-driver [OPTIONS] peer LINK | MACID KEY NAME  [--registry DIR] [--notch]
//       the link to a paired Mac: RemoteDriverPeer.hpp.
//   remote-driver [OPTIONS] initiate HOST:PORT KEY [--code C] [--hello FILE]
//       connects with the viewer key to the responder whose public key is KEY (base64url);
//       the hello carries the code, or is FILE's bytes as they are; once ready, each line of
//       standard input goes out as an input frame of session "s"; its end closes the link.
//   remote-driver [OPTIONS] devices
//       prints one "device" line per paired device.
//   remote-driver [OPTIONS] revoke ID
//
// OPTIONS: --folder PATH (the remote folder), --clock SECONDS (the time, in seconds since
// 1970), --deadline MS (the handshake's).
//
// The simulated phone, the sealed-text opener and the notch gateway: RemoteDriverLink.hpp.

#include "RemoteDriverLink.hpp"

#include "LinkCore/RemoteIdentity.hpp"
#include "Platform/Files.hpp"
#include "RemoteCore/SecureChannel.hpp"
#include "RemoteCore/TcpListener.hpp"
#include "RemoteCore/UrlText.hpp"
#include "RemoteDriverLines.hpp"
#include "RemoteDriverPeer.hpp"
#include "VantorCore/Json/JsonWriter.hpp"

#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace Remote;

using RemoteDriverLines::emit;

void emitEvent(const SecureChannel::Event& e, const std::string& link) {
    switch (e.kind) {
    case SecureChannel::Event::Kind::ready: emit({{"event", "ready"}, {"link", link}, {"hello", e.peerHello}}); break;
    case SecureChannel::Event::Kind::frame:
        emit({{"event", "frame"},
              {"link", link},
              {"kind", std::to_string(static_cast<int>(e.frame.kind))},
              {"session", e.frame.session},
              {"bytes", e.frame.bytes}});
        break;
    case SecureChannel::Event::Kind::closed: emit({{"event", "closed"}, {"link", link}, {"reason", e.reason}}); break;
    }
}

int usage(const std::string& message) {
    std::fprintf(stderr,
                 "remote-driver: %s\nusage: remote-driver [--folder PATH] [--clock SECONDS] [--deadline MS] "
                 "pair | respond PORT [...] | peer LINK|MACID KEY NAME [...] | initiate HOST:PORT KEY [--code C] [--hello FILE] | devices | revoke ID"
                 " | device … | open-box KEY TEXT | notch [--manual-clock]\n",
                 message.c_str());
    return 2;
}

int initiate(const std::string& address, const std::string& key, const std::optional<std::string>& code,
             const std::optional<std::string>& helloFile, std::chrono::milliseconds deadline) {
    std::size_t colon = address.rfind(':');
    std::optional<std::string> peer = base64URLDecoded(key);
    if (colon == std::string::npos || !peer || peer->size() != 32) return usage("HOST:PORT and a 32-byte KEY");
    std::string hello;
    if (helloFile) {
        std::optional<std::string> bytes = Files::readRegular(*helloFile, 64ull << 20);
        if (!bytes) return usage("cannot read " + *helloFile);
        hello = *bytes;
    } else {
        hello = RemoteHello::make(RemoteIdentity::deviceName(), std::nullopt, code).encoded().value_or("{}");
    }
    std::shared_ptr<LinkQueue> queue = LinkQueue::make("initiate");
    auto channel = SecureChannel::make(
        std::make_unique<TCPPipe>(TcpConnection::to(address.substr(0, colon),
                                                    static_cast<std::uint16_t>(std::stoi(address.substr(colon + 1))))),
        NoiseIK::Role::initiator, RemoteIdentity::viewerKey(), *peer, queue, LinkFlavor::main, deadline);
    std::mutex m;
    std::condition_variable changed;
    bool ready = false, closed = false;
    std::size_t frames = 0, sent = 0, done = 0;
    channel->onEvent = [&](SecureChannel::Event e) {
        emitEvent(e, "1");
        std::lock_guard lock(m);
        if (e.kind == SecureChannel::Event::Kind::ready) ready = true;
        if (e.kind == SecureChannel::Event::Kind::frame) ++frames;
        if (e.kind == SecureChannel::Event::Kind::closed) closed = true;
        changed.notify_all();
    };
    channel->start(hello);
    {
        std::unique_lock lock(m);
        changed.wait(lock, [&] { return ready || closed; });
        if (closed) return 1;
    }
    std::string line;
    while (std::getline(std::cin, line)) {
        {
            std::lock_guard lock(m);
            ++sent;
        }
        channel->send(Term::TermFrame::input("s", line), [&] {
            std::lock_guard lock(m);
            ++done;
            changed.notify_all();
        });
    }
    // Whatever went out is given a moment to come back before the link ends.
    std::unique_lock lock(m);
    changed.wait_for(lock, std::chrono::seconds(5), [&] { return closed || (done == sent && frames >= sent); });
    lock.unlock();
    channel->close();
    lock.lock();
    changed.wait_for(lock, std::chrono::seconds(5), [&] { return closed; });
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::chrono::milliseconds deadline = SecureChannel::defaultDeadline;
    LinkDriverOptions linkOptions;
    while (!args.empty() && args[0].rfind("--", 0) == 0) {
        if (args.size() < 2) return usage("an option needs a value");
        if (args[0] == "--folder") RemoteIdentity::setFolderOverride(std::filesystem::path(args[1]));
        else if (args[0] == "--clock") {
            Date fixed = Clock::fromSecondsSince1970(std::stod(args[1]));
            RemoteIdentity::setClock([fixed] { return fixed; });
        } else if (args[0] == "--deadline") deadline = std::chrono::milliseconds(std::stol(args[1]));
        else if (!linkDriverOption(args[0], args[1], linkOptions)) return usage("unknown option " + args[0]);
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty()) return usage("no command");
    const std::string command = args[0];
    if (command == "pair" && args.size() == 1) {
        try {
            PairingInfo info = RemoteIdentity::newPairing();
            emit({{"event", "pairing"}, {"link", info.link()}, {"code", info.code}, {"key", base64URLEncoded(info.key)}});
            return 0;
        } catch (const RemoteIdentity::Error& e) {
            emit({{"event", "error"}, {"reason", e.what()}});
            return 1;
        }
    }
    if (command == "respond" && args.size() >= 2) return RemoteDriverPeer::respond(args, deadline);
    if (command == "peer" && args.size() >= 2) return RemoteDriverPeer::peer(args, deadline);
    if (command == "initiate" && args.size() >= 3) {
        std::optional<std::string> code, helloFile;
        for (std::size_t i = 3; i + 1 < args.size(); i += 2) {
            if (args[i] == "--code") code = args[i + 1];
            else if (args[i] == "--hello") helloFile = args[i + 1];
            else return usage("unknown option " + args[i]);
        }
        return initiate(args[1], args[2], code, helloFile, deadline);
    }
    if (command == "devices" && args.size() == 1) {
        for (const RemoteIdentity::Device& d : RemoteIdentity::devices())
            emit({{"event", "device"},
                  {"name", d.name},
                  {"id", d.id()},
                  {"lastSeen", d.lastSeen ? std::optional(std::to_string(Clock::secondsSince1970(*d.lastSeen)))
                                          : std::nullopt}});
        return 0;
    }
    if (command == "revoke" && args.size() == 2) {
        RemoteIdentity::revoke(args[1]);
        return 0;
    }
    if (std::optional<int> status = linkDriverCommand(args, linkOptions)) return *status;
    return usage("unknown command " + command);
}
