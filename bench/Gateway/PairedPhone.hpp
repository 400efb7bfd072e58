#pragma once
// A phone paired with a gateway of the benchmarks, and the session host its link talks to.

#include "LinkCore/RemoteIdentity.hpp"
#include "RemoteCore/LinkFlavor.hpp"
#include "RemoteCore/LinkQueue.hpp"
#include "RemoteCore/RemoteHello.hpp"
#include "RemoteCore/SecureChannel.hpp"
#include "RemoteCore/TCPPipe.hpp"
#include "TermCore/Host/FakeHost.hpp"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unistd.h>

namespace benchtools {

// A remote folder of its own where `phone` is paired, and a session host that answers "list".
struct PairedPhone {
    std::filesystem::path folder;
    Crypto::X25519Key phone = Crypto::X25519Key::generate();
    std::string socket;
    std::unique_ptr<fakeHost::FakeHost> host;

    explicit PairedPhone(const std::string& name)
        : folder(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()))),
          socket((folder / "term.sock").string()) {
        std::filesystem::create_directories(folder / "remote");
        std::filesystem::create_directories(folder / "registry");
        std::filesystem::permissions(folder / "remote", std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
        RemoteIdentity::setFolderOverride(folder / "remote");
        RemoteIdentity::setEnabled(true);
        RemoteIdentity::saveDevices({{"phone", {phone.publicKey()}, RemoteIdentity::now(), std::nullopt}});
        host = std::make_unique<fakeHost::FakeHost>(socket, [](Term::TermConnection& client, const Term::TermFrame& frame) {
            if (frame.kind != Term::TermFrame::Kind::control || frame.message.op != "list") return;
            Term::TermMessage sessions = Term::controlMessage("sessions");
            sessions.sessions = std::vector<Term::TermSessionInfo>{};
            client.send(Term::TermFrame::control(sessions));
        });
    }
    ~PairedPhone() {
        host.reset();
        RemoteIdentity::setFolderOverride(std::nullopt);
        std::filesystem::remove_all(folder);
    }

    // Seconds from now until the phone's link is made and its session list comes; none
    // when it does not within `limit`.
    std::optional<double> served(std::uint16_t port, std::chrono::seconds limit) const {
        struct Seen {
            std::mutex m;
            std::condition_variable changed;
            bool ready = false, answered = false, closed = false;
        };
        auto seen = std::make_shared<Seen>();
        const auto start = std::chrono::steady_clock::now();
        auto queue = Remote::LinkQueue::make("bench-phone");
        auto channel = Remote::SecureChannel::make(std::make_unique<Remote::TCPPipe>(Remote::TcpConnection::to("127.0.0.1", port)),
                                           Remote::NoiseIK::Role::initiator, phone, RemoteIdentity::identityKey().publicKey(),
                                           queue, Remote::LinkFlavor::main);
        channel->onEvent = [seen](Remote::SecureChannel::Event e) {
            std::lock_guard lock(seen->m);
            if (e.kind == Remote::SecureChannel::Event::Kind::ready) seen->ready = true;
            if (e.kind == Remote::SecureChannel::Event::Kind::closed) seen->closed = true;
            if (e.kind == Remote::SecureChannel::Event::Kind::frame && e.frame.kind == Term::TermFrame::Kind::control &&
                e.frame.message.op == "sessions")
                seen->answered = true;
            seen->changed.notify_all();
        };
        channel->start(Remote::RemoteHello::make("phone").encoded().value_or("{}"));
        std::unique_lock lock(seen->m);
        bool ok = seen->changed.wait_for(lock, limit, [&] { return seen->ready || seen->closed; }) && seen->ready;
        if (ok) {
            lock.unlock();
            channel->send(Term::TermFrame::control(Term::controlMessage("list")));
            lock.lock();
            ok = seen->changed.wait_for(lock, limit, [&] { return seen->answered || seen->closed; }) && seen->answered;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        lock.unlock();
        channel->close();
        return ok ? std::optional<double>(seconds) : std::nullopt;
    }
};

}  // namespace benchtools
