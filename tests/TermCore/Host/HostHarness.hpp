#pragma once
// A session host of the test's own in a scratch home and data folder, and clients that
// talk to it over its real socket.

#include "TermCore/Host/TermConnection.hpp"
#include "TermCore/Host/TermHost.hpp"
#include "TermCore/Host/Waiting.hpp"
#include "TestFolder.hpp"

#include <atomic>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace hostHarness {

// HOME and XDG_DATA_HOME point into a scratch folder while it lives; LANG, TMUX and
// TERM_SESSION_ID are set so tests can see what the shells inherit.
class ScratchHome {
public:
    ScratchHome() {
        remember({"HOME", "XDG_DATA_HOME", "TMUX", "TERM_SESSION_ID", "LANG", "LANGUAGE", "LC_ALL", "ZDOTDIR"});
        std::filesystem::create_directories(folder_ / "home");
        ::setenv("HOME", (folder_ / "home").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (folder_ / "data").c_str(), 1);
        ::setenv("TMUX", "/tmp/tmux-0/default,1,0", 1);
        ::setenv("TERM_SESSION_ID", "w0t0p0", 1);
        ::setenv("LANG", "C.UTF-8", 1);
        ::unsetenv("LANGUAGE");
        ::unsetenv("LC_ALL");
        ::unsetenv("ZDOTDIR");
    }
    ~ScratchHome() {
        for (const auto& [name, value] : saved_) {
            if (value) ::setenv(name.c_str(), value->c_str(), 1);
            else ::unsetenv(name.c_str());
        }
    }
    std::filesystem::path home() const { return folder_ / "home"; }
    std::filesystem::path data() const { return folder_ / "data"; }
    std::string socket() const { return (folder_ / "data/TavrinVantor/term.sock").string(); }

private:
    void remember(std::initializer_list<const char*> names) {
        for (const char* n : names) {
            const char* v = std::getenv(n);
            saved_.emplace_back(n, v ? std::optional<std::string>(v) : std::nullopt);
        }
    }
    TestFolder folder_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

inline Term::TermMessage message(std::string op, std::optional<std::string> session = std::nullopt) {
    Term::TermMessage m;
    m.op = std::move(op);
    m.session = std::move(session);
    return m;
}

// A client on its own loop that records every frame it gets.
class Client {
public:
    // A client that does not keep its output only counts it (for floods of output).
    explicit Client(const std::string& path, bool keepOutput = true) {
        connection_ = Term::TermConnection::connect(path, loop_);
        if (!connection_) return;
        connection_->onFrame = [this, keepOutput](Term::TermFrame f) {
            std::lock_guard lock(mutex_);
            if (f.kind == Term::TermFrame::Kind::output) {
                outputBytes_ += f.bytes.size();
                if (!keepOutput) return;
                output_[f.session] += f.bytes;
            }
            frames_.push_back(std::move(f));
        };
        connection_->onClose = [this] { closed_ = true; };
        connection_->start();
    }
    ~Client() {
        if (connection_) connection_->close();
    }
    bool connected() const { return connection_ != nullptr; }
    bool closed() const { return closed_; }

    void send(const Term::TermMessage& m) { connection_->send(Term::TermFrame::control(m)); }
    void type(const std::string& session, const std::string& bytes) {
        connection_->send(Term::TermFrame::input(session, bytes));
    }

    // The first control message with `op` after those already taken; taken by this call.
    std::optional<Term::TermMessage> next(const std::string& op, double seconds = 10) {
        std::optional<Term::TermMessage> found;
        waitFor(
            [&] {
                std::lock_guard lock(mutex_);
                for (std::size_t i = taken_; i < frames_.size(); ++i) {
                    if (frames_[i].kind == Term::TermFrame::Kind::control && frames_[i].message.op == op) {
                        found = frames_[i].message;
                        taken_ = i + 1;
                        return true;
                    }
                }
                return false;
            },
            seconds);
        return found;
    }
    std::vector<Term::TermFrame> frames() {
        std::lock_guard lock(mutex_);
        return frames_;
    }
    std::string output(const std::string& session) {
        std::lock_guard lock(mutex_);
        return output_[session];
    }
    // Each look goes through what came since the last one only: a session's output may
    // run to many megabytes, and going through all of it every few milliseconds under
    // the lock would hold up the frames still coming.
    bool outputHas(const std::string& session, const std::string& text, double seconds = 10) {
        std::size_t from = 0;
        return waitFor(
            [&] {
                std::lock_guard lock(mutex_);
                const std::string& output = output_[session];
                if (output.find(text, from) != std::string::npos) return true;
                from = output.size() >= text.size() ? output.size() - text.size() + 1 : 0;
                return false;
            },
            seconds);
    }
    std::size_t outputBytes() {
        std::lock_guard lock(mutex_);
        return outputBytes_;
    }
    // Creates a session and takes its "created" and "attached"; its id.
    std::string create(std::optional<std::string> command = std::nullopt, int cols = 80, int rows = 24) {
        auto m = message("create");
        m.command = std::move(command);
        m.cols = cols;
        m.rows = rows;
        send(m);
        auto created = next("created");
        if (!created || !next("attached")) return {};
        return created->session.value_or("");
    }

private:
    Term::EventLoop loop_{"test-client"};
    std::shared_ptr<Term::TermConnection> connection_;
    std::mutex mutex_;
    std::vector<Term::TermFrame> frames_;
    std::map<std::string, std::string> output_;
    std::size_t taken_ = 0;
    std::size_t outputBytes_ = 0;
    std::atomic<bool> closed_{false};
};

// A started host with its finished commands recorded.
struct Host {
    ScratchHome& scratch;
    // Made before the host and gone after it: its loop records into them until it stops.
    std::mutex mutex;
    std::vector<Term::TermHost::CommandFinished> finished;
    Term::TermHost host;

    // `configure` sets what a test changes of the host's settings before it starts.
    explicit Host(ScratchHome& s, const std::string& shell = "/bin/bash", bool withStore = false,
                  const std::function<void(Term::TermHost&)>& configure = {})
        : scratch(s), host(s.socket()) {
        host.shell = shell;
        if (configure) configure(host);
        host.onCommandFinished = [this](const Term::TermHost::CommandFinished& f) {
            std::lock_guard lock(mutex);
            finished.push_back(f);
        };
        if (withStore) host.store = TermSessionStore{s.data() / "TavrinVantor/term-sessions"};
        host.start();
    }
    std::vector<Term::TermHost::CommandFinished> finishedCommands() {
        std::lock_guard lock(mutex);
        return finished;
    }
};

}  // namespace hostHarness
