// `tavvan term`: the host's sessions driven from the command line against a real host (and
// stand-ins that answer badly or not at all), and the panes of a private tmux server.

#include "Platform/Bounded.hpp"
#include "Platform/Files.hpp"
#include "Platform/UnixSocket.hpp"
#include "RunTavvan.hpp"
#include "TermCore/Host/FakeHost.hpp"
#include "TermCore/Host/HostHarness.hpp"
#include "TermCore/Host/HostPeer.hpp"
#include "TestFolder.hpp"
#include "tavvan/TermCommands.hpp"
#include "tavvan/Usage.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace termCommandTest {
namespace {

namespace fs = std::filesystem;
using hostHarness::Client;
using hostHarness::Host;
using hostHarness::message;
using hostHarness::ScratchHome;
using tavvantest::runTavvan;

std::vector<std::string> term(std::initializer_list<std::string> words) {
    std::vector<std::string> all{"term"};
    all.insert(all.end(), words);
    return all;
}

const std::string usage = std::string(tavvan::usageText) + "\n";
const std::string noHost = "No terminal sessions (the host is not running).\n";

// The session as the host lists it now (an empty id when it is not listed), asked on a
// connection of its own: a client that stays connected also gets the lists the host sends
// out after every change.
Term::TermSessionInfo sessionOf(const ScratchHome& scratch, const std::string& id) {
    Client client(scratch.socket());
    client.send(message("list"));
    auto list = client.next("sessions", 3);
    if (list && list->sessions)
        for (const auto& s : *list->sessions)
            if (s.id == id) return s;
    return {};
}

// Without a host only a plain list succeeds; every other call also says on standard error
// why it found none, for a missing socket and for one that nothing listens on.
TEST(TermCommand, WithoutAHostOnlyAPlainListSucceeds) {
    ScratchHome scratch;
    struct Case {
        std::vector<std::string> arguments;
        int status;
    };
    const Case cases[] = {
        {term({}), 0},
        {term({"list"}), 0},
        {term({"lst"}), 1},
        {term({"send", "x"}), 1},  // the connection comes before the words are checked
        {term({"keep", "x", "maybe"}), 1},
        {term({"kill"}), 1},
        {term({"rename"}), 1},
    };
    fs::create_directories(fs::path(scratch.socket()).parent_path());
    for (const char* reason : {"No such file or directory", "Connection refused"}) {
        for (const Case& c : cases) {
            auto ran = runTavvan(c.arguments);
            EXPECT_EQ(ran.status, c.status) << c.arguments.back();
            EXPECT_EQ(ran.out, noHost) << c.arguments.back();
            EXPECT_EQ(ran.err, c.status == 0 ? "" : "tavvan: the session host is not running: nothing answers at " +
                                                        scratch.socket() + " (" + reason + ")\n")
                << c.arguments.back();
        }
        if (!fs::exists(scratch.socket())) {
            ASSERT_TRUE(hostPeer::leaveStaleSocket(scratch.socket()));
        }
    }
}

TEST(TermCommand, ListsAndStartsSessions) {
    ScratchHome scratch;
    Host host(scratch);
    auto empty = runTavvan(term({"list"}));
    EXPECT_EQ(empty.status, 0);
    EXPECT_EQ(empty.out, "No terminal sessions.\n");

    // A relative folder means the caller's folder, not the host's.
    fs::create_directories(scratch.home() / "project");
    auto made = runTavvan({"/bin/sh", "-c", "cd \"$1\" && exec \"$2\" term new project", "sh", scratch.home().string(),
                           TAVVAN_BINARY},
                          {}, "/usr/bin/env");
    ASSERT_EQ(made.status, 0) << made.err;
    ASSERT_TRUE(made.out.ends_with("\n"));
    std::string id = made.out.substr(0, made.out.size() - 1);
    auto info = sessionOf(scratch, id);
    ASSERT_EQ(info.id, id);
    EXPECT_EQ(info.cols, 120);
    EXPECT_EQ(info.rows, 32);
    EXPECT_EQ(info.clients, 0) << "the command detached";
    ASSERT_TRUE(waitFor([&] { return sessionOf(scratch, id).cwd == (scratch.home() / "project").string(); }));

    auto listed = runTavvan(term({}));
    EXPECT_EQ(listed.status, 0);
    info = sessionOf(scratch, id);
    EXPECT_EQ(listed.out, id + "  pid " + std::to_string(info.pid) + "  120x32  clients 0  " + info.title + "  " +
                              (scratch.home() / "project").string() + "\n");

    Term::TermSessionInfo full;
    full.id = "s";
    full.pid = 7;
    full.cols = 80;
    full.rows = 24;
    full.clients = 2;
    full.title = "t";
    full.foreground = "vim";
    full.cwd = "/w";
    full.keep = "npm start";
    EXPECT_EQ(tavvan::sessionLine(full), "s  pid 7  80x24  clients 2  t  [vim]  /w  keep: npm start");
}

TEST(TermCommand, AFolderThatIsNotThereIsNamedAndTitlesAreShownWrittenOut) {
    ScratchHome scratch;
    Host host(scratch);
    const fs::path file = scratch.home() / "file";
    std::ofstream(file) << "x";
    for (const std::string& folder : {std::string("/nonexistent"), file.string()}) {
        auto refused = runTavvan(term({"new", folder}));
        EXPECT_EQ(refused.status, 1);
        EXPECT_EQ(refused.out, "No such folder: " + folder + "\n");
    }
    EXPECT_EQ(runTavvan(term({})).out, "No terminal sessions.\n");

    // A title that would retitle the owner's terminal and start a line of its own.
    Client client(scratch.socket());
    const std::string id = client.create();
    ASSERT_FALSE(id.empty());
    auto named = runTavvan(term({"rename", id, "\x1B]0;PWNED\a\nFAKE"}));
    EXPECT_EQ(named.status, 0);
    EXPECT_EQ(named.out, id + ": \\e]0;PWNED\\x07\\nFAKE\n");
    auto listed = runTavvan(term({}));
    EXPECT_NE(listed.out.find("  \\e]0;PWNED\\x07\\nFAKE  "), std::string::npos) << listed.out;
    EXPECT_EQ(listed.out.find('\x1B'), std::string::npos) << listed.out;
}

TEST(TermCommand, SendsTypedTextWithOrWithoutReturn) {
    ScratchHome scratch;
    Host host(scratch);
    Client client(scratch.socket());
    fs::path ready = scratch.home() / "ready";
    fs::path typed = scratch.home() / "typed";
    std::string id = client.create("stty raw -echo && touch '" + ready.string() + "' && exec cat > '" + typed.string() + "'");
    ASSERT_FALSE(id.empty());
    ASSERT_TRUE(waitFor([&] { return fs::exists(ready); }));

    // "--no-return" anywhere is no word of the text.
    auto first = runTavvan(term({"send", id, "a", "--no-return", "b"}));
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(first.out, "");
    ASSERT_TRUE(waitFor([&] { return Files::read(typed) == "a b"; })) << Files::read(typed).value_or("");
    auto second = runTavvan(term({"send", id, "c", "d"}));
    EXPECT_EQ(second.status, 0);
    ASSERT_TRUE(waitFor([&] { return Files::read(typed) == "a bc d\r"; })) << Files::read(typed).value_or("");
    EXPECT_EQ(sessionOf(scratch, id).clients, 1) << "the command detached";

    auto unknown = runTavvan(term({"send", "nope", "x"}));
    EXPECT_EQ(unknown.status, 1);
    EXPECT_EQ(unknown.out, "no such session\n");
    auto short_ = runTavvan(term({"send", id}));
    EXPECT_EQ(short_.status, 2);
    EXPECT_EQ(short_.out, usage);
}

TEST(TermCommand, RenamesKeepsAndKillsSessions) {
    ScratchHome scratch;
    Host host(scratch);
    Client client(scratch.socket());
    std::string id = client.create();
    ASSERT_FALSE(id.empty());

    auto named = runTavvan(term({"rename", id, "my", "build"}));
    EXPECT_EQ(named.status, 0);
    EXPECT_EQ(named.out, id + ": my build\n");
    auto unnamed = runTavvan(term({"rename", id}));
    EXPECT_EQ(unnamed.status, 0);
    std::string programTitle = sessionOf(scratch, id).title;
    EXPECT_NE(programTitle, "my build");
    EXPECT_EQ(unnamed.out, id + ": " + programTitle + "\n");
    auto posing = runTavvan(term({"rename", id, "quillo", "a/b"}));
    EXPECT_EQ(posing.status, 1);
    EXPECT_EQ(posing.out, "a session cannot be named like a multiplexer terminal\n");
    EXPECT_EQ(sessionOf(scratch, id).title, programTitle);
    auto unknown = runTavvan(term({"rename", "nope", "x"}));
    EXPECT_EQ(unknown.status, 1);
    EXPECT_EQ(unknown.out, "No such session.\n");

    auto shown = message("create");
    shown.title = "quillo main/3";
    client.send(shown);
    auto created = client.next("created");
    ASSERT_TRUE(created && created->session);
    auto refused = runTavvan(term({"rename", *created->session, "x"}));
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, *created->session + " shows a quillo terminal: it keeps its title.\n");
    EXPECT_EQ(sessionOf(scratch, *created->session).title, "quillo main/3");

    // Keep: a wrong word is refused before anything is asked; a shell that ran nothing
    // has nothing to keep.
    auto badWord = runTavvan(term({"keep", id, "maybe"}));
    EXPECT_EQ(badWord.status, 2);
    EXPECT_EQ(badWord.out, usage);
    auto nothing = runTavvan(term({"keep", id}));
    EXPECT_EQ(nothing.status, 1);
    EXPECT_EQ(nothing.out, "nothing to keep: run the command first\n");
    client.type(id, "sleep 1000\r");
    ASSERT_TRUE(waitFor([&] { return sessionOf(scratch, id).foreground == "sleep"; }, 10));
    auto kept = runTavvan(term({"keep", id, "on"}));
    EXPECT_EQ(kept.status, 0);
    EXPECT_EQ(kept.out, "Keeping " + id + " running: sleep 1000\n");
    auto dropped = runTavvan(term({"keep", id, "off"}));
    EXPECT_EQ(dropped.status, 0);
    EXPECT_EQ(dropped.out, id + ": not restarted any more.\n");

    auto closed = runTavvan(term({"kill", id}));
    EXPECT_EQ(closed.status, 0);
    EXPECT_EQ(closed.out, "Closed " + id + ".\n");
    EXPECT_TRUE(waitFor([&] { return sessionOf(scratch, id).id.empty(); }));
    auto gone = runTavvan(term({"kill", id}));
    EXPECT_EQ(gone.status, 1);
    EXPECT_EQ(gone.out, "no such session\n");
}

// A shell that ignores the hang-up is ended by the host's forced stop three seconds on: the
// command waits for that end and says the session closed, rather than giving up at the very
// moment the host ends it.
TEST(TermCommand, AShellThatIgnoresTheHangUpIsClosedByTheForcedStop) {
    ScratchHome scratch;
    Host host(scratch);
    Client client(scratch.socket());
    const std::string id = client.create(std::string("trap '' HUP; echo ignoring-$((6*7)); sleep 600"));
    ASSERT_FALSE(id.empty());
    ASSERT_TRUE(client.outputHas(id, "ignoring-42", 30));
    auto closed = runTavvan(term({"kill", id}));
    EXPECT_EQ(closed.status, 0) << closed.err;
    EXPECT_EQ(closed.out, "Closed " + id + ".\n");
    EXPECT_TRUE(waitFor([&] { return sessionOf(scratch, id).id.empty(); }));
}

// Titles of megabytes, given through the host's socket, would make every list and every
// "attached" pass the longest frame a client reads: the host keeps, lists and saves them cut,
// and a host restarted on what it saved serves its clients as well.
TEST(TermCommand, SessionsNamedWithHugeTitlesStayListedAndKillable) {
    ScratchHome scratch;
    const std::string huge(5 * 1024 * 1024, 't');
    const std::string shown = "  " + std::string(80, 't') + "  ";
    std::vector<std::string> ids;
    {
        Host host(scratch, "/bin/bash", true);
        for (int i = 0; i < 3; ++i) {
            Client client(scratch.socket());
            auto create = message("create");
            create.title = huge;
            client.send(create);
            auto created = client.next("created");
            ASSERT_TRUE(created && created->session);
            ids.push_back(*created->session);
            auto attached = client.next("attached");
            EXPECT_TRUE(attached) << "the creating client was sent more than it reads";
            EXPECT_EQ(attached ? attached->title : std::optional<std::string>(), std::string(80, 't'));
        }
        auto listed = runTavvan(term({"list"}));
        EXPECT_EQ(listed.status, 0) << listed.err;
        for (const auto& id : ids) EXPECT_NE(listed.out.find(id + "  pid "), std::string::npos) << id;
        EXPECT_NE(listed.out.find(shown), std::string::npos);
        auto killed = runTavvan(term({"kill", ids[0]}));
        EXPECT_EQ(killed.status, 0) << killed.err;
        EXPECT_EQ(killed.out, "Closed " + ids[0] + ".\n");
        ASSERT_TRUE(waitFor([&] { return sessionOf(scratch, ids[0]).id.empty(); }));
        host.host.shutdown();
    }

    Host again(scratch, "/bin/bash", true);
    auto listed = runTavvan(term({"list"}));
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_NE(listed.out.find(ids[1] + "  pid "), std::string::npos) << listed.out.substr(0, 400);
    EXPECT_NE(listed.out.find(shown), std::string::npos);
    auto killed = runTavvan(term({"kill", ids[1]}));
    EXPECT_EQ(killed.status, 0) << killed.err;
    EXPECT_EQ(killed.out, "Closed " + ids[1] + ".\n");
}

// A host that answers badly, late or not at all ends the command with status 1, and what
// went wrong is said: the command's own line where it has one, and on standard error how
// the host failed it.
TEST(TermCommand, AHostThatFailsToAnswerEndsTheCommandWithStatusOne) {
    ScratchHome scratch;
    struct Case {
        std::vector<std::string> arguments;
        std::string out;
        std::string err;
    };
    auto failWith = [](const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            auto ran = runTavvan(c.arguments);
            EXPECT_EQ(ran.status, 1) << c.arguments[1];
            EXPECT_EQ(ran.out, c.out) << c.arguments[1];
            EXPECT_EQ(ran.err, c.err) << c.arguments[1];
        }
    };
    const std::string silent3 = "tavvan: the session host did not answer within 3 seconds\n";
    {
        fakeHost::FakeHost silent(scratch.socket(), nullptr);
        failWith({
            {term({"rename", "a", "x"}), "No answer from the host.\n", silent3},
            {term({"keep", "a"}), "No answer from the host.\n", silent3},
            {term({"kill", "a"}), "No such session or it did not end.\n",
             "tavvan: the session host did not answer within 5 seconds\n"},
            {term({"list"}), "", "tavvan: the session host did not answer within 10 seconds\n"},
        });
    }
    {
        // An error without a text, to every request (also one that starts a session).
        fakeHost::FakeHost failing(scratch.socket(), [](Term::TermConnection& c, const Term::TermFrame& f) {
            if (f.kind == Term::TermFrame::Kind::control) c.send(Term::TermFrame::control(message("error")));
        });
        failWith({{term({"send", "a", "x"}), "error\n", ""},
                  {term({"new"}), "error\n", ""},
                  {term({"keep", "a", "off"}), "error\n", ""}});
    }
    {
        // It reads the request and hangs up, at once or after the first of two answers.
        fakeHost::FakeHost leaving(scratch.socket(), [](Term::TermConnection& c, const Term::TermFrame& f) {
            if (f.kind == Term::TermFrame::Kind::control && f.message.op == "attach") {
                auto attached = message("attached", f.message.session);
                c.send(Term::TermFrame::control(attached));
            }
            if (f.message.op != "kill") c.close();
        });
        failWith({{term({"list"}), "", "tavvan: the session host closed the connection without an answer\n"},
                  {term({"kill", "a"}), "", "tavvan: the session host closed the connection before the command was done\n"}});
    }
    {
        fakeHost::FakeHost hangingUp(scratch.socket(), nullptr, true);
        failWith({{term({"list"}), "",
                   "tavvan: the session host refused the connection: it hung up without reading the request\n"}});
    }
    // A host that takes no connection: its queue of those waiting to be taken is full.
    const int listener = UnixSocket::listenAt(scratch.socket(), 0);
    std::vector<int> waiting;
    for (;;) {
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, scratch.socket().c_str(), sizeof address.sun_path - 1);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            break;
        }
        waiting.push_back(fd);
    }
    failWith({{term({"list"}), "", "tavvan: the session host did not take the connection within 5 seconds\n"}});
    for (int fd : waiting) ::close(fd);
    ::close(listener);
}

TEST(TermCommand, NewStartsAHostWhenNoneRuns) {
    ScratchHome scratch;
    auto made = runTavvan(term({"new"}));
    ASSERT_EQ(made.status, 0) << made.out << made.err;
    pid_t host = hostPeer::hostPid(scratch.socket());
    ASSERT_GT(host, 0);
    auto listed = runTavvan(term({}));
    EXPECT_EQ(listed.out.substr(0, made.out.size() - 1) + "\n", made.out);
    ::kill(host, SIGTERM);
    EXPECT_TRUE(waitFor([&] { return hostPeer::ended(host); }, 10));
}

TEST(TermCommand, ExternalListsReadsAndTypesIntoTmuxPanes) {
    TestFolder folder;
    fs::path bin = folder / "bin";
    fs::create_directories(bin);
    std::string socket = (folder / "tmux.sock").string();
    // tmux first on PATH, bound to a server of the test's own.
    ASSERT_TRUE(Files::writeAtomically(bin / "tmux", "#!/bin/sh\nexec /usr/bin/tmux -S '" + socket + "' -f /dev/null \"$@\"\n", 0755));
    std::map<std::string, std::string> env = {{"PATH", bin.string() + ":" + std::getenv("PATH")}};

    auto none = runTavvan(term({"external"}), env);
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.out, "No tmux sessions (tmux is not running).\n");

    // "exec": the pane's process is bash itself, whichever shell tmux runs the command with.
    ASSERT_EQ(Bounded::run((bin / "tmux").string(),
                           {"new-session", "-d", "-s", "main", "-x", "80", "-y", "24", "exec env PS1='$ ' bash --norc --noprofile"},
                           20)
                  .status,
              0);
    struct StopServer {
        fs::path tmux;
        ~StopServer() { Bounded::run(tmux.string(), {"kill-server"}, 20); }
    } stop{bin / "tmux"};

    auto listed = runTavvan(term({"external", "list"}), env);
    EXPECT_EQ(listed.status, 0);
    EXPECT_EQ(listed.out, "tmux|%0  tmux  main:0.0\n");
    auto sent = runTavvan(term({"external", "send", "tmux|%0", "echo", "one", "two"}), env);
    EXPECT_EQ(sent.status, 0);
    EXPECT_EQ(sent.out, "");
    ASSERT_TRUE(waitFor([&] { return runTavvan(term({"external", "read", "tmux|%0"}), env).out.find("\none two\n") != std::string::npos; }, 10));
    auto busy = runTavvan(term({"external", "send", "tmux|%0", "sleep", "1000"}), env);
    ASSERT_EQ(busy.status, 0);
    EXPECT_TRUE(waitFor([&] { return runTavvan(term({"external"}), env).out == "tmux|%0  tmux  main:0.0  (running a command)\n"; }, 10));

    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string out;
    };
    const Case failures[] = {
        {term({"external", "read"}), 1, "Cannot read that session.\n"},
        {term({"external", "read", "tmux|%9"}), 1, "Cannot read that session.\n"},
        {term({"external", "send", "tmux|%9", "x"}), 1, ""},
        {term({"external", "send", "tmux|%0"}), 2, usage},
    };
    for (const Case& c : failures) {
        auto ran = runTavvan(c.arguments, env);
        EXPECT_EQ(ran.status, c.status) << c.arguments.size();
        EXPECT_EQ(ran.out, c.out) << c.arguments.size();
    }
}

}  // namespace
}  // namespace termCommandTest
