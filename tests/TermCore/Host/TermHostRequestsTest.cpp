#include "HostHarness.hpp"
#include "TermCore/Host/TermPaths.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace termHostRequestsTest {
namespace {

using hostHarness::Client;
using hostHarness::Host;
using hostHarness::message;
using hostHarness::ScratchHome;

// The name of this user's login shell, which a session without a command runs.
std::string loginShellName() {
    const passwd* entry = ::getpwuid(::getuid());
    return entry != nullptr && entry->pw_shell != nullptr ? std::filesystem::path(entry->pw_shell).filename().string() : "";
}

TEST(TermHostRequests, HelloCreateListAttachAndErrors) {
    ScratchHome scratch;
    Host host(scratch);
    struct stat st {};
    ASSERT_EQ(::stat(scratch.socket().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    Client client(scratch.socket());
    ASSERT_TRUE(client.connected());
    client.send(message("hello"));
    auto welcome = client.next("welcome");
    ASSERT_TRUE(welcome);
    EXPECT_EQ(welcome->version, 1);
    EXPECT_EQ(welcome->client, Term::TermPaths::appVersion());

    // "create" without a size: 80 by 24; "created", then "attached", then one output frame.
    client.send(message("create"));
    auto created = client.next("created");
    ASSERT_TRUE(created && created->session);
    std::string id = *created->session;
    EXPECT_EQ(id.size(), 8u);
    auto attached = client.next("attached");
    ASSERT_TRUE(attached);
    EXPECT_EQ(attached->cols, 80);
    EXPECT_EQ(attached->rows, 24);
    EXPECT_EQ(attached->title, loginShellName());
    ASSERT_TRUE(attached->sessions && attached->sessions->size() == 1);
    EXPECT_EQ(attached->sessions->at(0).clients, 1);
    // The frame after "attached" may still be on its way.
    std::vector<Term::TermFrame> frames;
    auto at = frames.end();
    ASSERT_TRUE(waitFor([&] {
        frames = client.frames();
        at = std::find_if(frames.begin(), frames.end(), [](const Term::TermFrame& f) { return f.message.op == "attached"; });
        return at != frames.end() && at + 1 != frames.end();
    }, 10));
    EXPECT_EQ((at + 1)->kind, Term::TermFrame::Kind::output);
    // "attached" counts the replay's bytes, so a client can tell them from new output.
    EXPECT_EQ(at->message.replay, static_cast<std::int64_t>((at + 1)->bytes.size()));

    // A second client attaching twice counts once.
    Client other(scratch.socket());
    auto attach = message("attach", id);
    other.send(attach);
    other.send(attach);
    ASSERT_TRUE(other.next("attached"));
    ASSERT_TRUE(other.next("attached"));
    other.send(message("list"));
    auto list = other.next("sessions");
    ASSERT_TRUE(list && list->sessions && list->sessions->size() == 1);
    EXPECT_EQ(list->sessions->at(0).clients, 2);
    EXPECT_GT(list->sessions->at(0).pid, 1);
    EXPECT_FALSE(list->sessions->at(0).foreground);

    struct Case {
        std::string op;
        std::optional<std::string> session;
        std::string error;
    };
    for (const Case& c : {Case{"attach", "nosuchid", "no such session"}, Case{"text", std::nullopt, "no such session"},
                          Case{"keep", "nosuchid", "no such session"}, Case{"Frob.Nicate", std::nullopt, "unknown op Frob.Nicate"}}) {
        client.send(message(c.op, c.session));
        auto error = client.next("error");
        ASSERT_TRUE(error) << c.op;
        EXPECT_EQ(error->error, c.error) << c.op;
        EXPECT_EQ(error->session, c.session) << c.op;
    }

    // Rename: the fixed title, then back to the shell's own title when cleared.
    auto rename = message("rename", id);
    rename.title = "build";
    client.send(rename);
    auto title = other.next("title");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->title, "build");
    ASSERT_TRUE(other.next("sessions"));
    rename.title = "";
    client.send(rename);
    title = other.next("title");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->title, loginShellName());
    // A multiplexer terminal's name is refused and the title stays.
    rename.title = "quillo a/b";
    client.send(rename);
    auto refused = client.next("error");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->session, id);
    client.send(message("list"));
    list = client.next("sessions");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->sessions->at(0).title, loginShellName());

    // A client that leaves lowers the count; one that detaches too.
    other.send(message("detach", id));
    EXPECT_TRUE(waitFor([&] {
        client.send(message("list"));
        list = client.next("sessions");
        return list && list->sessions->at(0).clients == 1;
    }));

    // Text of the screen, then the end of the session.
    client.type(id, "echo mark-$((6*7))\r");
    ASSERT_TRUE(client.outputHas(id, "mark-42"));
    auto text = message("text", id);
    text.rows = 5;
    client.send(text);
    auto reply = client.next("text");
    ASSERT_TRUE(reply && reply->data);
    EXPECT_NE(reply->data->find("mark-42"), std::string::npos);

    client.send(message("kill", id));
    auto exited = client.next("exited");
    ASSERT_TRUE(exited);
    EXPECT_EQ(exited->session, id);
    client.send(message("list"));
    list = client.next("sessions");
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->sessions->empty());
}

// A title of megabytes, given in "rename" or set by the terminal's program, is kept cut to
// 80 characters: two such titles would make every list pass the longest frame clients read.
TEST(TermHostRequests, TitlesAreKeptCutToEightyCharacters) {
    ScratchHome scratch;
    Host host(scratch);
    Client client(scratch.socket());
    const std::string huge(5 * 1024 * 1024, 't');
    std::vector<std::string> ids{client.create(), client.create()};
    for (const auto& id : ids) {
        auto rename = message("rename", id);
        rename.title = huge;
        client.send(rename);
        auto title = client.next("title");
        ASSERT_TRUE(title) << "the client was sent more than it reads";
        EXPECT_EQ(title->session, id);
        EXPECT_EQ(title->title, std::string(80, 't'));
    }
    client.send(message("list"));
    auto list = client.next("sessions");
    ASSERT_TRUE(list && list->sessions && list->sessions->size() == 2);
    for (const auto& s : *list->sessions) EXPECT_EQ(s.title, std::string(80, 't'));

    // The program's own title, once the fixed one is cleared. It is written in one piece the
    // terminal passes on whole (the terminal hands on what a program writes 2048 bytes at a
    // time, and a title cut in two by a read is no title).
    auto clear = message("rename", ids[0]);
    clear.title = "";
    client.send(clear);
    client.type(ids[0], "printf '\\e]0;%s\\a' $(printf 'o%.0s' {1..1000})\r");
    std::optional<Term::TermMessage> title;
    ASSERT_TRUE(waitFor([&] {
        title = client.next("title", 1);
        return title && title->title && title->title->starts_with("o");
    }, 20));
    EXPECT_EQ(title->title, std::string(80, 'o'));

    // A multiplexer terminal's title names its address: a long one is kept whole.
    const std::string shown = "quillo " + std::string(120, 'w') + "/2";
    auto create = message("create");
    create.title = shown;
    client.send(create);
    auto created = client.next("created");
    ASSERT_TRUE(created && created->session);
    auto attached = client.next("attached");
    ASSERT_TRUE(attached);
    EXPECT_EQ(attached->title, shown);
}

TEST(TermHostRequests, SizesAreClampedAndResizedOnlyByAttachedClients) {
    ScratchHome scratch;
    Host host(scratch);
    Client client(scratch.socket());
    struct Case {
        int cols, rows, wantCols, wantRows;
    };
    for (const Case& c : {Case{1, 1, 2, 1}, Case{80, 0, 80, 1}, Case{70000, 5000, 1000, 1000}}) {
        auto create = message("create");
        create.cols = c.cols;
        create.rows = c.rows;
        client.send(create);
        ASSERT_TRUE(client.next("created"));
        auto attached = client.next("attached");
        ASSERT_TRUE(attached);
        EXPECT_EQ(attached->cols, c.wantCols);
        EXPECT_EQ(attached->rows, c.wantRows);
    }
    std::string id = client.create("stty size; sleep 1000", 80, 24);
    ASSERT_TRUE(client.outputHas(id, "24 80"));

    Client stranger(scratch.socket());
    auto resize = message("resize", id);
    resize.cols = 100;
    resize.rows = 30;
    stranger.send(resize);
    client.send(resize);
    client.send(message("list"));
    std::optional<Term::TermMessage> list;
    ASSERT_TRUE(waitFor([&] {
        client.send(message("list"));
        list = client.next("sessions", 1);
        for (const auto& s : list ? *list->sessions : std::vector<Term::TermSessionInfo>{})
            if (s.id == id) return s.cols == 100 && s.rows == 30;
        return false;
    }));
}

TEST(TermHostRequests, OnlyTheSameUserIsServed) {
    if (::getuid() != 0) GTEST_SKIP() << "needs root to run a peer as another user";
    ScratchHome scratch;
    Host host(scratch);
    ::chmod(scratch.socket().c_str(), 0666);  // so the other user reaches the check at all
    // The peer runs as uid 65534 with the capability that passes file permissions.
    std::filesystem::path script = scratch.home() / "peer.py";
    {
        std::ofstream out(script);
        out << "import socket,struct,sys\n"
               "s=socket.socket(socket.AF_UNIX)\ns.connect(sys.argv[1])\n"
               "b=b'{\"op\":\"list\"}'\n"
               "try:\n s.sendall(struct.pack('>I',len(b)+1)+b'\\x01'+b)\n s.settimeout(5)\n d=s.recv(100)\n"
               "except OSError:\n d=b''\nprint(len(d))\n";
    }
    ::chmod(script.c_str(), 0644);
    ::chmod(scratch.home().c_str(), 0755);
    std::string command = "setpriv --reuid=65534 --regid=65534 --clear-groups --inh-caps=+dac_override "
                          "--ambient-caps=+dac_override python3 " + script.string() + " " + scratch.socket();
    FILE* p = ::popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char line[64] = {};
    std::fgets(line, sizeof line, p);
    EXPECT_EQ(::pclose(p), 0);
    EXPECT_EQ(std::string(line), "0\n");  // closed without a byte
}

}  // namespace
}  // namespace termHostRequestsTest
