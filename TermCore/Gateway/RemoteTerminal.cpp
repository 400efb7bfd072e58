#include "TermCore/Gateway/RemoteTerminal.hpp"

#include "TermCore/Host/HostExchange.hpp"
#include "TermCore/Host/SessionTitle.hpp"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <functional>
#include <thread>

namespace Term::RemoteTerminal {

namespace {

// Sends `frames` and shows every frame the host sends to `settles` until it says the
// operation is settled (or the host hangs up). Frames after that are not shown.
void exchange(const std::string& socket, std::vector<TermFrame> frames,
              const std::function<bool(const TermMessage&)>& settles) {
    HostExchange conversation{"remote.terminal", "claude", wait, 0, std::move(frames)};
    bool settled = false;
    const HostExchange::Outcome outcome =
        conversation.exchange(socket, [&](TermConnection&, const TermFrame& frame, const std::function<void()>& done) {
            if (settled || frame.kind != TermFrame::Kind::control) return;
            if (settles(frame.message)) {
                settled = true;
                done();
            }
        });
    if (outcome == HostExchange::Outcome::noHost) throw Failure("The terminal host is not running.");
    if (outcome == HostExchange::Outcome::timedOut) throw Failure("The terminal host did not answer.");
}

void throwHostError(const std::optional<std::string>& error, const std::string& session) {
    if (!error) return;
    if (*error == "no such session") throw Failure("No session " + session + ".");
    throw Failure(*error);
}

TermFrame request(const char* op, const std::optional<std::string>& session = std::nullopt) {
    return TermFrame::control(controlMessage(op, session));
}

}  // namespace

const std::map<std::string, std::string>& keys() {
    static const std::map<std::string, std::string> table = {
        {"enter", "\r"},         {"tab", "\t"},           {"esc", "\x1b"},         {"backspace", "\x7f"},
        {"space", " "},          {"up", "\x1b[A"},        {"down", "\x1b[B"},      {"right", "\x1b[C"},
        {"left", "\x1b[D"},      {"ctrl-c", "\x03"},      {"ctrl-d", "\x04"},      {"ctrl-z", "\x1a"},
        {"ctrl-l", "\x0c"},      {"ctrl-a", "\x01"},      {"ctrl-e", "\x05"},      {"ctrl-u", "\x15"},
        {"ctrl-r", "\x12"},      {"ctrl-\\", "\x1c"},
    };
    return table;
}

std::vector<TermSessionInfo> list(const std::string& socket) {
    std::vector<TermSessionInfo> sessions;
    exchange(socket, {request("list")}, [&](const TermMessage& m) {
        if (m.op != "sessions") return false;
        sessions = m.sessions.value_or(std::vector<TermSessionInfo>{});
        return true;
    });
    return sessions;
}

std::string read(const std::string& session, std::int64_t lines, const std::string& socket) {
    TermMessage ask = controlMessage("text", session);
    ask.rows = std::clamp<std::int64_t>(lines, 0, mostLines);
    std::string text;
    std::optional<std::string> error;
    exchange(socket, {TermFrame::control(ask)}, [&](const TermMessage& m) {
        if (m.op == "error") {
            error = m.error.value_or("");
            return true;
        }
        if (m.op != "text" || m.session != session) return false;
        text = m.data.value_or("");
        return true;
    });
    throwHostError(error, session);
    return text;
}

void send(const std::string& session, const std::string& text, const std::vector<std::string>& keyNames,
          const std::string& socket) {
    std::string bytes = text;
    for (const std::string& name : keyNames) {
        std::string lower = name;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        auto key = keys().find(lower);
        if (key == keys().end()) {
            std::string known;
            for (const auto& [keyName, keyBytes] : keys()) known += (known.empty() ? "" : ", ") + keyName;
            throw Failure("Unknown key " + name + ": one of " + known);
        }
        bytes += key->second;
    }
    std::optional<std::string> error;
    // The host answers in order: the sessions answering the last "list" end the request.
    exchange(socket, {request("attach", session), TermFrame::input(session, bytes), request("detach", session), request("list")},
             [&](const TermMessage& m) {
                 if (m.op == "error") error = m.error.value_or("");
                 return m.op == "error" || m.op == "sessions";
             });
    throwHostError(error, session);
}

std::string create(const std::optional<std::string>& command, const std::optional<std::string>& cwd,
                   const std::optional<std::string>& title, const std::string& socket) {
    TermMessage ask = controlMessage("create");
    ask.cols = 120;
    ask.rows = 32;
    ask.cwd = cwd;
    // Cut here as the host would: a title of megabytes would not even fit in the request.
    if (title) ask.title = cutSessionTitle(*title);
    std::optional<std::string> id;
    exchange(socket, {TermFrame::control(ask)}, [&](const TermMessage& m) {
        if (m.op != "created" || !m.session) return false;
        id = m.session;
        return true;
    });
    if (!id) throw Failure("The host did not create a session.");
    if (command && !command->empty()) {
        std::this_thread::sleep_for(std::chrono::duration<double>(shellStart));
        send(*id, *command, {"enter"}, socket);
    }
    return *id;
}

void close(const std::string& session, const std::string& socket) {
    std::optional<std::string> error;
    exchange(socket, {request("attach", session), request("kill", session)}, [&](const TermMessage& m) {
        if (m.op == "error") {
            error = m.error.value_or("");
            return true;
        }
        return m.op == "exited" && m.session == session;
    });
    throwHostError(error, session);
}

}  // namespace Term::RemoteTerminal
