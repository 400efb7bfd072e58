#include "TermCore/Gateway/RemoteTerminal.hpp"

#include "TermCore/Host/FakeHost.hpp"
#include "TermCore/Host/HostHarness.hpp"
#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace remoteTerminalTest {
namespace {

namespace RemoteTerminal = Term::RemoteTerminal;
using Term::TermFrame;
using Term::TermMessage;

// What a client sent a stand-in host: control ops (with the rows of a "text") and inputs.
struct Sent {
    std::mutex m;
    std::vector<std::string> frames;
    std::vector<std::int64_t> rows;
    std::vector<std::string> input;
};

// A stand-in host that answers as the real one does, or with `error` when set.
class ScriptedHost {
public:
    explicit ScriptedHost(std::optional<std::string> error = std::nullopt)
        : error_(std::move(error)),
          host_(socket(), [this](Term::TermConnection& client, const TermFrame& frame) { answer(client, frame); }) {}
    std::string socket() const { return (folder_.path() / "term.sock").string(); }
    Sent sent;

private:
    void answer(Term::TermConnection& client, const TermFrame& frame) {
        std::lock_guard lock(sent.m);
        if (frame.kind == TermFrame::Kind::input) {
            sent.frames.push_back("input");
            sent.input.push_back(frame.bytes);
            return;
        }
        const TermMessage& m = frame.message;
        sent.frames.push_back(m.op);
        if (m.op == "hello") return;
        if (error_ && m.op != "list" && m.op != "create") {
            TermMessage e = Term::controlMessage("error");
            e.error = error_;
            client.send(TermFrame::control(e));
            return;
        }
        if (m.op == "text") {
            sent.rows.push_back(m.rows.value_or(-1));
            TermMessage other = Term::controlMessage("text", "someone-else");
            other.data = "not this";
            client.send(TermFrame::control(other));
            TermMessage text = Term::controlMessage("text", m.session);
            text.data = "last lines";
            client.send(TermFrame::control(text));
        } else if (m.op == "list") {
            TermMessage s = Term::controlMessage("sessions");
            s.sessions = std::vector<Term::TermSessionInfo>(2);
            client.send(TermFrame::control(s));
        } else if (m.op == "create") {
            client.send(TermFrame::control(Term::controlMessage("created", "new-1")));
        } else if (m.op == "kill") {
            client.send(TermFrame::control(Term::controlMessage("exited", "other")));
            client.send(TermFrame::control(Term::controlMessage("exited", m.session)));
        }
    }
    TestFolder folder_;
    std::optional<std::string> error_;
    fakeHost::FakeHost host_;
};

std::string failureOf(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const RemoteTerminal::Failure& failure) {
        return failure.description();
    }
    return "(no failure)";
}

TEST(RemoteTerminal, ReadClampsTheLinesAndTakesOnlyItsSessionsText) {
    ScriptedHost host;
    for (std::int64_t lines : {-3, 0, 40, 5000}) EXPECT_EQ(RemoteTerminal::read("s1", lines, host.socket()), "last lines");
    std::lock_guard lock(host.sent.m);
    EXPECT_EQ(host.sent.rows, (std::vector<std::int64_t>{0, 0, 40, 2000}));
}

TEST(RemoteTerminal, SendTypesTextAndKeysInOneInputBetweenAttachAndDetach) {
    struct Case {
        std::string text;
        std::vector<std::string> keys;
        std::string bytes;
    };
    const Case cases[] = {
        {"", {}, ""},
        {"", {"ENTER"}, "\r"},
        {"make", {"ctrl-c", "enter"}, "make\x03\r"},
        {"", {"Up", "ctrl-\\"}, "\x1b[A\x1c"},
    };
    for (const Case& c : cases) {
        ScriptedHost host;
        RemoteTerminal::send("s1", c.text, c.keys, host.socket());
        std::lock_guard lock(host.sent.m);
        EXPECT_EQ(host.sent.frames, (std::vector<std::string>{"hello", "attach", "input", "detach", "list"})) << c.text;
        EXPECT_EQ(host.sent.input, std::vector<std::string>{c.bytes}) << c.text;
    }
}

TEST(RemoteTerminal, AnUnknownKeyNamesEveryKeyAndSendsNothing) {
    ScriptedHost host;
    EXPECT_EQ(failureOf([&] { RemoteTerminal::send("s1", "ls", {"enter", "F13"}, host.socket()); }),
              "Unknown key F13: one of backspace, ctrl-\\, ctrl-a, ctrl-c, ctrl-d, ctrl-e, ctrl-l, ctrl-r, ctrl-u, "
              "ctrl-z, down, enter, esc, left, right, space, tab, up");
    RemoteTerminal::list(host.socket());  // the host has seen only this one conversation
    std::lock_guard lock(host.sent.m);
    EXPECT_EQ(host.sent.frames, (std::vector<std::string>{"hello", "list"}));
}

TEST(RemoteTerminal, ListCreateAndCloseAgainstAnswersAsTheHostGivesThem) {
    ScriptedHost host;
    EXPECT_EQ(RemoteTerminal::list(host.socket()).size(), 2u);
    EXPECT_EQ(RemoteTerminal::create(std::string(), std::nullopt, std::string("t"), host.socket()), "new-1");
    RemoteTerminal::close("s9", host.socket());
    std::lock_guard lock(host.sent.m);
    // An empty command is not typed: nothing follows the "create".
    EXPECT_EQ(host.sent.frames,
              (std::vector<std::string>{"hello", "list", "hello", "create", "hello", "attach", "kill"}));
}

TEST(RemoteTerminal, HostErrorsAndMissingOrSilentOrHangingUpHosts) {
    ScriptedHost unknown(std::string("no such session"));
    EXPECT_EQ(failureOf([&] { RemoteTerminal::read("abc", 5, unknown.socket()); }), "No session abc.");
    EXPECT_EQ(failureOf([&] { RemoteTerminal::close("abc", unknown.socket()); }), "No session abc.");
    ScriptedHost refusing(std::string("session is busy"));
    EXPECT_EQ(failureOf([&] { RemoteTerminal::send("abc", "x", {}, refusing.socket()); }), "session is busy");

    TestFolder folder;
    const std::string nowhere = (folder.path() / "term.sock").string();
    EXPECT_EQ(failureOf([&] { RemoteTerminal::list(nowhere); }), "The terminal host is not running.");

    const std::string hangingUp = (folder.path() / "hangs-up.sock").string();
    fakeHost::FakeHost hangsUp(hangingUp, nullptr, true);
    EXPECT_TRUE(RemoteTerminal::list(hangingUp).empty());
    EXPECT_EQ(RemoteTerminal::read("s1", 10, hangingUp), "");
    RemoteTerminal::send("s1", "x", {"enter"}, hangingUp);
    RemoteTerminal::close("s1", hangingUp);
    EXPECT_EQ(failureOf([&] { RemoteTerminal::create(std::nullopt, std::nullopt, std::nullopt, hangingUp); }),
              "The host did not create a session.");

    const std::string silentPath = (folder.path() / "silent.sock").string();
    fakeHost::FakeHost silent(silentPath, nullptr);
    EXPECT_EQ(failureOf([&] { RemoteTerminal::list(silentPath); }), "The terminal host did not answer.");
}

TEST(RemoteTerminal, ARealHostRunsTheCommandOfANewSessionAndEndsIt) {
    hostHarness::ScratchHome scratch;
    hostHarness::Host host(scratch);
    const std::string id = RemoteTerminal::create(std::string("echo made-by-$((6*7))"), std::nullopt, std::string("job"),
                                                  scratch.socket());
    std::string screen;
    EXPECT_TRUE(waitFor([&] {
        screen = RemoteTerminal::read(id, 50, scratch.socket());
        return screen.find("made-by-42") != std::string::npos;
    }, 60)) << screen;
    bool listed = false;
    for (const Term::TermSessionInfo& s : RemoteTerminal::list(scratch.socket())) listed = listed || s.id == id;
    EXPECT_TRUE(listed);
    RemoteTerminal::close(id, scratch.socket());
    for (const Term::TermSessionInfo& s : RemoteTerminal::list(scratch.socket())) EXPECT_NE(s.id, id);
    EXPECT_EQ(failureOf([&] { RemoteTerminal::read(id, 5, scratch.socket()); }), "No session " + id + ".");
}

// The assistant may name a terminal with a title longer than any request the host reads:
// it is cut as the host keeps it, and the session is made.
TEST(RemoteTerminal, AHugeTitleIsCutAndTheSessionMade) {
    hostHarness::ScratchHome scratch;
    hostHarness::Host host(scratch);
    const std::string id = RemoteTerminal::create(std::nullopt, std::nullopt, std::string(9 * 1024 * 1024, 'n'), scratch.socket());
    bool listed = false;
    for (const Term::TermSessionInfo& s : RemoteTerminal::list(scratch.socket()))
        if (s.id == id) listed = s.title == std::string(80, 'n');
    EXPECT_TRUE(listed);
    RemoteTerminal::close(id, scratch.socket());
}

}  // namespace
}  // namespace remoteTerminalTest
