/*
 * Starts the helper as a process of its own and talks to it over its Unix socket, then checks the
 * replies and what is left in the fan and memory limit files. Link turns the client's callbacks
 * into blocking calls, Raw sends hand-written lines past the client, and CeilingHolder is a second
 * client under another uid. The helper must be started before a client connects, and stop() gives
 * its exit status. Each test is skipped unless run as root.
 */
#include "VantorCore/Fans/FanHelperPing.hpp"
#include "VantorCore/Fans/FanHelperProtocol.hpp"
#include "helper/HelperChild.hpp"

#include "Platform/UnixSocket.hpp"
#include "ChildProcess.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <future>
#include <sstream>
#include <sys/ptrace.h>
#include <sys/socket.h>

namespace helperLinkTest {
namespace {

// A macro because GTEST_SKIP returns from the function it stands in: inside a helper function it
// would leave only that function, and the test would go on.
#define ROOT_ONLY() \
    if (::geteuid() != 0) GTEST_SKIP() << "the helper's socket must be root's"

// Blocking calls over the client.
struct Link {
    // The callback holds its own share, so the promise lives on even if the callback outlasts this
    // Link. It must stay declared before `helper`, whose initialiser copies it. A second set_value
    // would throw, so the callback may come only once.
    std::shared_ptr<std::promise<void>> gone = std::make_shared<std::promise<void>>();
    std::unique_ptr<FanHelperProtocol> helper;

    explicit Link(const std::filesystem::path& socket)
        : helper(connectFanHelper(socket, [gone = gone] { gone->set_value(); })) {}

    std::string status() {
        std::promise<std::string> text;
        // The callback refers to a local promise. That holds because get() below does not return
        // until the callback has set the value.
        helper->status([&](std::string t) { text.set_value(std::move(t)); });
        return text.get_future().get();
    }
    std::pair<bool, std::string> setFan(std::int64_t fan, const std::string& mode, double rpm) {
        std::promise<std::pair<bool, std::string>> outcome;
        helper->setFan(fan, mode, rpm, [&](bool ok, std::string m) { outcome.set_value({ok, std::move(m)}); });
        return outcome.get_future().get();
    }
    std::pair<bool, std::string> setMemoryLimit(std::int32_t pid, std::int64_t megabytes) {
        std::promise<std::pair<bool, std::string>> outcome;
        helper->setMemoryLimit(pid, megabytes, [&](bool ok, std::string m) { outcome.set_value({ok, std::move(m)}); });
        return outcome.get_future().get();
    }
    // A promise hands out its future only once, so a second call on the same Link would throw.
    bool closed(double seconds = helperPatience) {
        return gone->get_future().wait_for(std::chrono::duration<double>(seconds)) == std::future_status::ready;
    }
};

// One raw line out, the reply line back; "" when the helper closed the link.
struct Raw {
    int fd;
    explicit Raw(const std::filesystem::path& socket) : fd(UnixSocket::connectTo(socket)) {}
    ~Raw() { ::close(fd); }
    // With MSG_NOSIGNAL, sending on a closed link fails quietly and does not kill the test with
    // SIGPIPE; the read below then finds the end.
    std::string ask(const std::string& line) {
        ::send(fd, line.data(), line.size(), MSG_NOSIGNAL);
        std::string reply;
        char c;
        // Reading byte by byte leaves whatever follows the newline in the socket for the next
        // ask(). A reply cut off before its newline counts as none.
        while (::recv(fd, &c, 1, 0) == 1) {
            if (c == '\n') return reply;
            reply += c;
        }
        return "";
    }
};

TEST(HelperLink, StatusAndFansOverTheSocket) {
    ROOT_ONLY();
    HelperChild h;
    // The helper is told which program and which uid to serve: this test program, run by root.
    h.start(thisProgram(), "0");
    Link link(h.socket);
    ASSERT_TRUE(link.helper) << h.logText();
    const std::string status = link.status();
    EXPECT_TRUE(FanHelperIDs::isCurrent(status)) << status;
    EXPECT_NE(status.find(R"("max":5700,"min":1200,"rpm":1200)"), std::string::npos) << status;
    // 9000 lies above the fan's maximum, so it is cut to 5700 and the duty written is the full
    // 255.
    EXPECT_EQ(link.setFan(0, "manual", 9000), (std::pair<bool, std::string>{true, "fan 0: 5700 rpm"}));
    EXPECT_EQ(h.get("pwm1_enable"), "1");
    EXPECT_EQ(h.get("pwm1"), "255");
    // A root caller gets no memory ceiling: the helper knows who asks.
    EXPECT_EQ(link.setMemoryLimit(::getpid(), 2048),
              (std::pair<bool, std::string>{false, "caller unknown or root (uid 0)"}));

    // The client gone: the fans go back to the chip.
    link.helper.reset();
    // The helper notices the closed link in its own time, so the file is polled and not read once.
    EXPECT_TRUE(within(helperPatience, [&] { return h.get("pwm1_enable") == "2"; })) << h.logText();
    EXPECT_EQ(h.stop(), 0);
}

TEST(HelperLink, RepliesOwedWhenTheHelperEndsFailAndTheLinkMayBeDroppedThen) {
    ROOT_ONLY();
    HelperChild h;
    h.start(thisProgram(), "0");
    ::kill(h.pid, SIGSTOP);
    std::promise<void> dropped;
    std::unique_ptr<FanHelperProtocol> link;
    // The helper is stopped by now, yet the connect succeeds: the kernel queues it on the
    // listening socket without waiting for an accept. The request sent next thus stays unanswered.
    link = connectFanHelper(h.socket, [&] {
        link.reset();  // the owner lets go of the link from its invalidation
        dropped.set_value();
    });
    ASSERT_TRUE(link);
    std::promise<std::pair<bool, std::string>> outcome;
    link->setFan(0, "manual", 3000, [&](bool ok, std::string m) { outcome.set_value({ok, std::move(m)}); });
    // SIGKILL ends even a stopped process, while a SIGTERM would stay pending until the process is
    // continued.
    h.stop(SIGKILL);
    // The owed reply arrives as a failure with an empty message, unlike the helper's own refusals
    // here, which carry a text.
    EXPECT_EQ(outcome.get_future().get(), (std::pair<bool, std::string>{false, ""}));
    EXPECT_EQ(dropped.get_future().wait_for(std::chrono::duration<double>(helperPatience)), std::future_status::ready);
}

TEST(HelperLink, BadLinesAreAnsweredOrEndTheLink) {
    ROOT_ONLY();
    HelperChild h;
    h.start(thisProgram(), "0");
    Raw raw(h.socket);
    struct Row {
        std::string line, reply;
    };
    // One connection carries all rows, so each answer also shows that the bad request before it
    // left the link open. 1e19 fits a double but not a signed 64-bit integer, which ends near
    // 9.2e18. The heartbeat gets no reply: the first line back in its row belongs to id 6.
    for (const Row& row : {
             Row{R"({"id":2,"op":"setFan:mode:rpm:reply:","args":{"fan":0,"mode":"manual","rpm":1e19}})",
                 R"({"id":2,"message":"bad request","ok":false})"},
             Row{R"({"id":3,"op":"setMemoryLimit:megabytes:reply:","args":{"pid":"1","megabytes":2048}})",
                 R"({"id":3,"message":"bad request","ok":false})"},
             Row{R"({"id":4,"op":"setLastRank:reply:","args":{"names":["en0",7]}})",
                 R"({"id":4,"message":"bad request","ok":false})"},
             Row{R"({"id":5,"op":"reboot","args":{}})", R"({"id":5,"message":"unknown request","ok":false})"},
             Row{R"({"op":"heartbeat"})" "\n" R"({"id":6,"op":"resetAllWithReply:","args":{}})",
                 R"({"id":6,"message":"","ok":true})"},
         })
        EXPECT_EQ(raw.ask(row.line + "\n"), row.reply) << row.line;
    // A line that is not JSON holds no id to answer, so the link ends.
    EXPECT_EQ(raw.ask("not json\n"), "");
    // A number beyond what a double holds is a bad value, and the link goes on.
    Raw huge(h.socket);
    // 1e400 is far beyond the largest double, about 1.8e308. A new connection is needed because
    // the last line ended the other one.
    EXPECT_EQ(huge.ask(R"({"id":1,"op":"setFan:mode:rpm:reply:","args":{"fan":0,"mode":"manual","rpm":1e400}})" "\n"),
              R"({"id":1,"message":"bad request","ok":false})");
    EXPECT_EQ(huge.ask(R"({"id":2,"op":"resetAllWithReply:","args":{}})" "\n"), R"({"id":2,"message":"","ok":true})");
    Raw longLine(h.socket);
    // The 71,680 spaces are legal whitespace in JSON, so the line is not malformed, merely long.
    EXPECT_EQ(longLine.ask(std::string(70 * 1024, ' ') + "{}\n"), "");
    EXPECT_EQ(h.stop(), 0);
}

TEST(HelperLink, OnlyTheInstallingUsersApplicationUntracedIsServed) {
    ROOT_ONLY();
    {
        HelperChild h;
        h.start("/bin/true", "0");  // another program is the application
        Link link(h.socket);
        // Connecting works even for the wrong program; the refusal shows only afterwards, when the
        // helper closes the link.
        ASSERT_TRUE(link.helper);
        EXPECT_TRUE(link.closed()) << h.logText();
        // On a closed link the callback still comes, with an empty text; otherwise this call would
        // block for good.
        EXPECT_EQ(link.status(), "");
    }
    HelperChild h;
    h.start(thisProgram(), "1000");
    // The application, run by another user than the installing one (the socket open to
    // all, so that only the helper's own check stands in the way).
    std::filesystem::permissions(h.socket, std::filesystem::perms(0666));
    // The forked child still runs this program, so only its uid differs from a client that is
    // served. It exits with 0 if refused, 1 if served and 2 if it could not change user, and uses
    // _exit so that the parent's objects are not destroyed twice.
    const int otherUser = [&] {
        pid_t child = ::fork();
        if (child == 0) {
            // The group goes first: once the uid is no longer root's, setgid would be denied.
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
            Raw raw(h.socket);
            ::_exit(raw.ask(R"({"id":1,"op":"statusWithReply:","args":{}})" "\n").empty() ? 0 : 1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return WEXITSTATUS(status);
    }();
    EXPECT_EQ(otherUser, 0) << "served a user who did not install it";
    // The application under a tracer.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    ChildGuard child = ::fork();
    if (child == 0) {
        char c;
        // Waits for the parent's byte, so that the child connects only once it is being traced.
        if (::read(ready[0], &c, 1) != 1) ::_exit(2);
        Raw raw(h.socket);
        ::_exit(raw.ask(R"({"id":1,"op":"statusWithReply:","args":{}})" "\n").empty() ? 0 : 1);
    }
    // PTRACE_SEIZE attaches without stopping the child, so no wait and continue is needed before
    // the byte is written.
    ASSERT_EQ(::ptrace(PTRACE_SEIZE, child.pid(), nullptr, nullptr), 0);
    ASSERT_EQ(::write(ready[1], "x", 1), 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "served a traced program";
    ::close(ready[0]);
    ::close(ready[1]);
    // The empty reply shows that the child was refused but not why; the log ties it to the
    // tracing.
    EXPECT_NE(h.logText().find("traced"), std::string::npos) << h.logText();
}

// A client of uid 65534 that sets a ceiling on `pid` and stays connected until killed.
struct CeilingHolder {
    pid_t child = 0;
    std::string outcome;

    CeilingHolder(const std::filesystem::path& socket, std::int32_t pid, std::int64_t megabytes) {
        int report[2];
        if (::pipe(report) != 0) throw std::runtime_error("pipe");
        child = ::fork();
        if (child == 0) {
            ::close(report[0]);
            // The kernel records a peer's uid when it connects, so the user must be changed before
            // the Link is made.
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
            Link link(socket);
            std::string text = "no link";
            if (link.helper) {
                auto [ok, message] = link.setMemoryLimit(pid, megabytes);
                text = (ok ? "ok " : "refused ") + message;
            }
            // The child then closes its end and pauses, which keeps the link, and so the ceiling,
            // in place. The parent reads until the pipe ends, so it has to close its own copy of
            // the write end first or it would wait forever.
            if (::write(report[1], text.data(), text.size()) < 0) ::_exit(3);
            ::close(report[1]);
            ::pause();
            ::_exit(0);
        }
        ::close(report[1]);
        char buffer[256];
        ssize_t n;
        while ((n = ::read(report[0], buffer, sizeof buffer)) > 0) outcome.append(buffer, static_cast<std::size_t>(n));
        ::close(report[0]);
    }
    // The child sleeps in pause() until killed. Waiting for it afterwards leaves no zombie and
    // makes sure that its link is closed.
    ~CeilingHolder() {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
};

TEST(HelperLink, SignalsAndCrashesLeaveNothingHeld) {
    ROOT_ONLY();
    HelperChild h;
    // The uid is the one CeilingHolder changes to, so that client asks for a process of its own
    // user.
    h.cgroups.process(4242, 65534, "/agents/a");
    const auto leaf = h.cgroups.leaf("/agents/a", 65534);
    FanFixture::put(h.chip / "pwm2_enable", "1");  // set by hand: never the helper's to reset
    // 1024 megabytes are 1024 * 1024 * 1024 = 1073741824 bytes.
    auto held = [&] { return CeilingFixture::get(leaf / "memory.max") == "1073741824"; };

    // Starts the helper, forces a fan and holds a ceiling through it, and ends it with
    // `signal`; the helper's exit status.
    auto holdAndEnd = [&](int signal) {
        h.start();
        Link link(h.socket);
        EXPECT_EQ(link.setFan(0, "manual", 3000).first, true);
        CeilingHolder holder(h.socket, 4242, 1024);
        EXPECT_EQ(holder.outcome, "ok ") << h.logText();
        EXPECT_TRUE(held());
        // stop() runs before `holder` and `link` are destroyed, so the helper ends with both
        // clients still connected, and what is given back is owed to its ending, not to their
        // leaving.
        return h.stop(signal);
    };
    EXPECT_EQ(holdAndEnd(SIGTERM), 0);
    EXPECT_EQ(h.get("pwm1_enable"), "2");
    EXPECT_EQ(h.get("pwm2_enable"), "1");
    EXPECT_EQ(CeilingFixture::get(leaf / "memory.max"), "max");
    EXPECT_NE(h.logText().find("app gone: 1 memory ceiling(s) lifted"), std::string::npos) << h.logText();

    // Killed outright: `--hand-back` (the service's stop step) gives everything back.
    EXPECT_EQ(holdAndEnd(SIGKILL), 128 + SIGKILL);
    // Still forced: a killed helper cannot clean up, so the change seen next is the work of the
    // hand-back.
    EXPECT_EQ(h.get("pwm1_enable"), "1");
    EXPECT_EQ(h.handBack(), 0);
    EXPECT_EQ(h.get("pwm1_enable"), "2");
    EXPECT_EQ(CeilingFixture::get(leaf / "memory.max"), "max");

    // Killed and started again: the new run gives them back first.
    EXPECT_EQ(holdAndEnd(SIGKILL), 128 + SIGKILL);
    // The same HelperChild is started again, so the new run meets the fan and ceiling files just
    // as the killed one left them.
    h.start();
    EXPECT_EQ(h.get("pwm1_enable"), "2");
    EXPECT_EQ(CeilingFixture::get(leaf / "memory.max"), "max");
    EXPECT_EQ(h.get("pwm2_enable"), "1");
    EXPECT_EQ(h.stop(), 0);
}

TEST(HelperLink, PingPrintsTheStatusOrWhyNot) {
    ROOT_ONLY();
    HelperChild h;
    h.start(thisProgram(), "0");
    std::ostringstream out;
    EXPECT_EQ(FanHelperPing::ping(h.socket, out), 0);
    EXPECT_TRUE(FanHelperIDs::isCurrent(out.str())) << out.str();

    ::kill(h.pid, SIGSTOP);
    std::ostringstream stopped;
    // The stopped helper can still be connected to but does not answer, which gives 2; with the
    // helper gone, below, the result is 1.
    EXPECT_EQ(FanHelperPing::ping(h.socket, stopped, 0.3), 2);
    EXPECT_EQ(stopped.str(), "error: no answer in 5 s\n");
    ::kill(h.pid, SIGCONT);
    EXPECT_EQ(h.stop(), 0);

    std::ostringstream gone;
    EXPECT_EQ(FanHelperPing::ping(h.socket, gone), 1);
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(gone.str().rfind("error: ", 0), 0u) << gone.str();

    // A socket in a folder others may change is not the helper's.
    TestFolder open;
    std::filesystem::permissions(open.path(), std::filesystem::perms(0777));
    std::ostringstream untrusted;
    // No socket is made in the folder: the error names the folder, so it is judged before the
    // socket is looked for.
    EXPECT_EQ(FanHelperPing::ping(open / "fan-helper.sock", untrusted), 1);
    EXPECT_EQ(untrusted.str(), "error: " + open.path().string() + ": not a folder only root may change\n");
}

}  // namespace
}  // namespace helperLinkTest
