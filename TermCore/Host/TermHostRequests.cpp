/*
 * Carries out the control messages of a client: request() picks the action by the message's op and
 * looks up the session it names. Creating and attaching both end in attach(), which counts the
 * client, describes the session and replays its screen. Replies go to the asking client alone,
 * whereas a rename is broadcast.
 */
#include "TermCore/Host/TermHost.hpp"

#include "TermCore/Host/FittedFrames.hpp"
#include "TermCore/Host/SessionTitle.hpp"
#include "TermCore/Host/TermPaths.hpp"
#include "TermCore/Host/TermSession.hpp"

#include <algorithm>
#include <csignal>

namespace Term {

using namespace std::chrono_literals;

namespace {

TermMessage reply(std::string op, std::optional<std::string> session = std::nullopt) {
    TermMessage m;
    m.op = std::move(op);
    m.session = std::move(session);
    return m;
}

TermMessage errorReply(std::string text, std::optional<std::string> session) {
    TermMessage m = reply("error", std::move(session));
    m.error = std::move(text);
    return m;
}

int clampCells(std::int64_t value, int least) {
    return static_cast<int>(std::clamp<std::int64_t>(value, least, TermHost::maxCells));
}

}  // namespace

void TermHost::request(Client& client, const TermMessage& m) {
    auto send = [&client](const TermMessage& message) { client.connection->sendEncoded(fittedControlFrame(message)); };
    const std::string& op = m.op;
    // Null both when the message names no session and when the named one is gone. Attach, keep and
    // text answer that with an error; detach, resize, kill and rename leave the sessions as they
    // are.
    Session* s = m.session ? session(*m.session) : nullptr;
    auto noSuchSession = [&] { send(errorReply("no such session", m.session)); };

    if (op == "hello") {
        client.name = m.client.value_or("?");
        TermMessage welcome = reply("welcome");
        welcome.client = TermPaths::appVersion();
        welcome.version = 1;
        if (listenPort) welcome.listenPort = listenPort();
        send(welcome);
    } else if (op == "list") {
        TermMessage sessions = reply("sessions");
        sessions.sessions = list();
        send(sessions);
    } else if (op == "create") {
        Session* created = nullptr;
        try {
            created = makeSession(std::nullopt, m.cwd, m.command, m.cols.value_or(80), m.rows.value_or(24), std::nullopt);
        } catch (const TermHostError& e) {
            send(errorReply(e.what(), std::nullopt));
            return;
        }
        // Set before attach(), which puts the session's title into its reply. The "created" reply
        // also goes first, so the client knows the new id before "attached" and the screen arrive.
        if (m.title && !m.title->empty()) created->fixedTitle = cutSessionTitle(*m.title);
        send(reply("created", created->id));
        attach(client, *created);
    } else if (op == "attach") {
        if (s == nullptr) return noSuchSession();
        // Resizing comes first so that the size and the replay sent by attach() already belong to
        // the client's grid.
        if (m.cols && m.rows) resize(*s, *m.cols, *m.rows);
        attach(client, *s);
    } else if (op == "detach") {
        // The erase succeeds only for a client that was attached, so a repeated detach cannot
        // lower the count twice. It also runs when the session is gone, which clears the stale id
        // from the client.
        if (m.session && client.attached.erase(*m.session) && s != nullptr) --s->clients;
    } else if (op == "resize") {
        // Only a client attached to the session may change its size.
        if (s != nullptr && m.cols && m.rows && client.attached.count(s->id)) resize(*s, *m.cols, *m.rows);
    } else if (op == "kill") {
        if (s != nullptr) kill(s->id);
    } else if (op == "keep") {
        if (s == nullptr) return noSuchSession();
        keepRequest(client, *s, m.keep);
    } else if (op == "text") {
        if (s == nullptr) return noSuchSession();
        sendText(client, *s, m.rows.value_or(200));
    } else if (op == "rename") {
        if (!m.title) return;
        const std::string title = cutSessionTitle(*m.title);
        // A name that reads as a multiplexer terminal's would make the session pass for one.
        if (Quillo::addressInSessionTitle(title))
            return send(errorReply("a session cannot be named like a multiplexer terminal", m.session));
        if (s != nullptr) rename(s->id, title);
    } else {
        send(errorReply("unknown op " + op, m.session));
    }
}

void TermHost::attach(Client& client, Session& s) {
    // Attaching again is allowed and sends the screen anew, but the count rises only on the first
    // insert, to match the single decrement in detach.
    if (client.attached.insert(s.id).second) ++s.clients;
    TermMessage attached = reply("attached", s.id);
    attached.cols = s.cols;
    attached.rows = s.rows;
    attached.title = sessionTitle(s);
    attached.sessions = std::vector{info(s)};
    // Taken before the message is sent, because "attached" announces the byte count of the output
    // that follows it.
    std::string replay = s.mirror->replay(ScreenMirror::MaxBytes{attachReplayBytes});
    // The client shows these bytes without acting on what they say a second time.
    attached.replay = static_cast<std::int64_t>(replay.size());
    client.connection->sendEncoded(fittedControlFrame(std::move(attached)));
    // Sent even when empty; a replay larger than one frame goes as several.
    client.connection->send(TermFrame::output(s.id, std::move(replay)));
    pid_t group = s.foregroundGroup();
    // A negative pid addresses the whole process group. SIGWINCH prompts full-screen programs to
    // redraw for the new client even though the size may be unchanged. The test for a positive
    // group matters: kill with 0 would signal the host's own group.
    if (group > 0) ::kill(-group, SIGWINCH);
}

void TermHost::resize(Session& s, std::int64_t cols, std::int64_t rows) {
    if (cols <= 0 || rows <= 0) return;
    // The clamp works on 64 bits before narrowing to int, so a huge request ends at maxCells
    // instead of wrapping. A request of 1 by 1 becomes 2 columns by 1 row.
    int c = clampCells(cols, 2);
    int r = clampCells(rows, 1);
    if (c == s.cols && r == s.rows) return;
    s.resize(c, r);
}

void TermHost::kill(const std::string& id) {
    Session* s = session(id);
    if (s == nullptr) return;
    pid_t pid = s->pid();
    ::kill(-pid, SIGHUP);
    // Gives the shell's group time to end after the hangup before forcing it. The pointer is only
    // compared, not dereferenced, since the session may have been destroyed by then; a session
    // that has left the list gets no second signal.
    loop_->after(forcedStopDelay, [this, id, s, pid] {
        if (session(id) == s) ::kill(-pid, SIGKILL);
    });
}

void TermHost::sendText(Client& client, Session& s, std::int64_t rows) {
    TermMessage text = reply("text", s.id);
    text.data = s.mirror->text(static_cast<int>(std::clamp<std::int64_t>(rows, 0, 1'000'000)));
    // A reply must fit in one frame: the oldest lines go first.
    for (;;) {
        std::string encoded = TermFrame::control(text).encoded();
        // The first 4 bytes of the encoded frame do not count towards maxBody.
        if (encoded.size() - 4 <= TermFrame::maxBody) {
            client.connection->sendEncoded(std::move(encoded));
            return;
        }
        std::size_t excess = encoded.size() - 4 - TermFrame::maxBody;
        // Cuts at the first line end at or after the excess, so the text still starts with a whole
        // line: with an excess of 1000 and a line end at offset 1040, 1041 bytes go. Without a
        // line end there the whole text goes. The excess is measured on the encoded form and the
        // cut on the raw text, so the loop encodes and checks again.
        std::size_t cut = text.data->find('\n', std::min(excess, text.data->size()));
        text.data->erase(0, cut == std::string::npos ? text.data->size() : cut + 1);
    }
}

void TermHost::rename(const std::string& id, const std::string& title) {
    Session* s = session(id);
    if (s == nullptr) return;
    // An empty title removes the fixed name, and the broadcast then carries whatever
    // sessionTitle() gives without it.
    if (title.empty()) s->fixedTitle.reset();
    else s->fixedTitle = title;
    // Makes the next save() write the new name even when the list of sessions is the same.
    s->dirty = true;
    TermMessage changed = reply("title", id);
    changed.title = sessionTitle(*s);
    broadcast(changed);
    broadcastSessions();
}

}  // namespace Term
