#include "TermCore/Host/TermHost.hpp"

#include "Platform/Files.hpp"
#include "RemoteCore/TcpListener.hpp"
#include "TermCore/Host/FittedFrames.hpp"
#include "TermCore/Host/RemoteSettings.hpp"
#include "TermCore/Host/ShellIntegration.hpp"
#include "TermCore/Host/TermSession.hpp"

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <sys/epoll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Term {

using namespace std::chrono_literals;

TermHost::TermHost(std::string path)
    : path_(std::move(path)), loop_(std::make_unique<EventLoop>("term.host")), idleSince_(Clock::now()),
      lastWatch_(Clock::distantPast()) {
    shell = loginShell();
    shellName_ = std::filesystem::path(loginShell()).filename().string();
    onIdleExit = [] { ::_exit(0); };
    integrationFolder = ShellIntegration::root();
    remoteFolder = RemoteSettings::folder();
    keepAlive = [this] { return RemoteSettings::runnersOn(remoteFolder); };
}

TermHost::~TermHost() {
    stop();
    // A session that ended in the loop's last rounds is let go of there, and lets go of
    // its descriptors through loop(): the thread ends while loop() still names it.
    loop_->halt();
    loop_.reset();
}

TerminalReader& TermHost::reader() {
    if (!reader_) reader_ = std::make_unique<TerminalReader>("term.read", gatherLimit);
    return *reader_;
}

void TermHost::start() {
    unfinished_ = std::make_shared<UnfinishedFrames>(unfinishedCeiling);
    unsent_ = std::make_shared<UnsentOutput>(unsentCeiling);
    clientCeiling_ = std::min(maxClients, std::max<std::size_t>(16, Remote::descriptorLimit() / 4));
    listener_ = listenOn(path_);
    ShellIntegration::install(integrationFolder);
    loop_->sync([this] {
        loop_->watch(listener_.fd, EPOLLIN, [this](std::uint32_t) { accept(); });
        listening_ = true;
        if (store) {
            restore();
            loop_->every(10s, 10s, [this] { save(false); });
        }
        loop_->every(2s, 2s, [this] {
            keptCommandWatch();
            commandWatch();
        });
        if (idleExit > 0) loop_->every(30s, 30s, [this] { idleRule(); });
    });
}

void TermHost::stopListening() {
    if (!listening_) return;
    listening_ = false;
    loop_->unwatch(listener_.fd);
    std::error_code ec;
    std::filesystem::remove(path_, ec);
    listener_ = HostListener();
}

void TermHost::stop() {
    if (!loop_) return;
    loop_->sync([this] {
        stopListening();
        std::vector<std::shared_ptr<TermConnection>> connections;
        for (auto& [key, client] : clients_) connections.push_back(client->connection);
        for (auto& c : connections) c->close();
        for (auto& [id, session] : sessions_) {
            pid_t pid = session->pid();
            if (pid <= 0) continue;
            ::kill(-pid, SIGHUP);
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        sessions_.clear();
        order_.clear();
    });
}

TermHost::Session* TermHost::session(const std::string& id) const {
    auto it = sessions_.find(id);
    return it == sessions_.end() ? nullptr : it->second.get();
}

std::vector<std::shared_ptr<TermConnection>> TermHost::receivers(const std::optional<std::string>& id) const {
    std::vector<std::shared_ptr<TermConnection>> out;
    for (const auto& [key, client] : clients_)
        if (!id || client->attached.count(*id)) out.push_back(client->connection);
    return out;
}

void TermHost::broadcast(const TermMessage& message) {
    std::string bytes = fittedControlFrame(message);
    // Sending may close a client (and so change the client table): send to a copy.
    for (const auto& c : receivers(message.session)) c->sendEncoded(bytes);
}

void TermHost::broadcastSessions() {
    TermMessage message;
    message.op = "sessions";
    message.sessions = list();
    broadcast(message);
}

void TermHost::sendOutput(const std::string& id, std::string_view bytes) {
    auto targets = receivers(id);
    if (targets.empty()) return;
    std::string encoded = TermFrame::encodedBytes(TermFrame::Kind::output, id, bytes);
    for (std::size_t i = 0; i < targets.size(); ++i)
        targets[i]->sendEncoded(i + 1 == targets.size() ? std::move(encoded) : encoded);
}

std::string TermHost::sessionTitle(const Session& s) const {
    if (s.fixedTitle) return *s.fixedTitle;
    if (s.oscTitle) return *s.oscTitle;
    return shellName_;
}

TermSessionInfo TermHost::info(const Session& s) const {
    TermSessionInfo i;
    i.id = s.id;
    i.title = sessionTitle(s);
    i.cwd = s.cwd;
    i.pid = s.pid();
    i.created = s.created;
    i.cols = s.cols;
    i.rows = s.rows;
    i.clients = s.clients;
    pid_t group = s.foregroundGroup();
    if (group > 0 && group != s.pid()) {
        std::string name = "?";
        if (auto comm = Files::read("/proc/" + std::to_string(group) + "/comm")) {
            std::string text = *comm;
            while (!text.empty() && text.back() == '\n') text.pop_back();
            if (!text.empty()) name = text;
        }
        i.foreground = name;
    }
    i.keep = s.keep;
    i.lastCommand = s.lastCommand;
    return i;
}

std::vector<TermSessionInfo> TermHost::list() const {
    std::vector<TermSessionInfo> out;
    for (const auto& id : order_)
        if (Session* s = session(id)) out.push_back(info(*s));
    return out;
}

bool TermHost::busy() {
    return !sessions_.empty() || !clients_.empty() || RemoteSettings::remoteAccessOn(remoteFolder) ||
           RemoteSettings::connectorOn(remoteFolder) || (keepAlive && keepAlive());
}

void TermHost::idleRule() {
    if (!listening_) return;
    if (busy()) {
        idleSince_ = Clock::now();
        return;
    }
    if (Clock::secondsBetween(idleSince_, Clock::now()) < idleExit) return;
    stopListening();
    if (onIdleExit) onIdleExit();
}

void TermHost::sessionEnded(Session& s, std::optional<std::int32_t> exitCode) {
    if (shuttingDown_) return;
    Date now = Clock::now();
    if (store) {
        std::erase_if(recentlyEnded_, [&](const Ended& e) { return Clock::secondsBetween(e.at, now) > 10; });
        recentlyEnded_.push_back(Ended{savedSession(s, true), s.mirror->replay(ScreenMirror::Lines{2000}), now});
    }
    TermMessage exited;
    exited.op = "exited";
    exited.session = s.id;
    exited.exitCode = exitCode;
    broadcast(exited);
    std::string id = s.id;
    for (auto& [key, client] : clients_) client->attached.erase(id);
    std::erase(order_, id);
    auto it = sessions_.find(id);
    if (it != sessions_.end()) {
        // Destroyed after this round: the session's own handler is what called us.
        std::shared_ptr<Session> gone(std::move(it->second));
        sessions_.erase(it);
        loop_->post([gone] {});
    }
    idleSince_ = now;
}

}  // namespace Term
