// The outside multiplexer's panes, on a tmux server of the test's own.

#include "TermCore/External/ExternalTerminals.hpp"

#include "Platform/Bounded.hpp"
#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sys/stat.h>
#include <thread>

namespace externalTerminalsTest {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A tmux server on a socket in a folder of its own, killed at the end.
struct PrivateTmux {
    TestFolder folder;
    TmuxClient client;

    PrivateTmux() {
        client.program = "/usr/bin/tmux";
        client.socket = (folder / "socket").string();
    }
    ~PrivateTmux() { tmux({"kill-server"}); }

    Bounded::Result tmux(std::vector<std::string> args) const {
        args.insert(args.begin(), {"-S", client.socket, "-f", "/dev/null"});
        return Bounded::run(client.program, args, 20);
    }
};

// tmux runs the command with the user's shell; dash forks for it where bash would exec,
// which would leave a parent shell as the pane's process and the pane forever busy.
const char* quietShell = "exec env PS1='$ ' bash --norc --noprofile";

bool eventually(const std::function<bool()>& done) {
    for (auto end = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < end;) {
        if (done()) return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

TEST(ExternalTerminals, ListsReadsAndDrivesThePanesOfARunningServer) {
    PrivateTmux server;
    ASSERT_EQ(server.tmux({"new-session", "-d", "-s", "main", "-x", "80", "-y", "24", quietShell}).status, 0);
    ASSERT_EQ(server.tmux({"new-window", "-t", "main", quietShell}).status, 0);

    std::vector<ExternalSession> panes = ExternalTerminals::sessions(server.client);
    ASSERT_EQ(panes.size(), 2u);
    EXPECT_EQ(panes[0].id, "tmux|%0");
    EXPECT_EQ(panes[1].id, "tmux|%1");
    EXPECT_EQ(panes[0].name, "main:0.0");
    EXPECT_EQ(panes[1].name, "main:1.0");
    for (const ExternalSession& pane : panes) {
        EXPECT_EQ(pane.app, "tmux");
        EXPECT_TRUE(pane.tty.starts_with("/dev/pts/")) << pane.tty;
    }
    EXPECT_TRUE(eventually([&] { return !ExternalTerminals::sessions(server.client).at(0).busy; }));

    // The text reaches the pane as typed: quotes, backslashes, a leading dash and a
    // semicolon are neither options nor shell syntax for anyone on the way.
    ASSERT_TRUE(ExternalTerminals::send(server.client, "tmux|%0", "echo '-x \"q\" \\ ;' done"));
    EXPECT_TRUE(eventually([&] {
        auto text = ExternalTerminals::read(server.client, "tmux|%0");
        return text && text->find("\n-x \"q\" \\ ; done\n") != std::string::npos;
    }));
    std::optional<std::string> text = ExternalTerminals::read(server.client, "tmux|%0");
    ASSERT_TRUE(text);
    EXPECT_FALSE(text->ends_with("\n")) << "the pane's empty rows are trimmed";
    EXPECT_TRUE(text->starts_with("$ echo")) << *text;

    // A command running in the pane makes it busy, until it ends.
    ASSERT_TRUE(ExternalTerminals::send(server.client, "|tmux|%1", "sleep 1000"));
    EXPECT_TRUE(eventually([&] { return ExternalTerminals::sessions(server.client).at(1).busy; }));
    EXPECT_FALSE(ExternalTerminals::sessions(server.client).at(0).busy);
    ASSERT_EQ(server.tmux({"send-keys", "-t", "%1", "C-c"}).status, 0);
    EXPECT_TRUE(eventually([&] { return !ExternalTerminals::sessions(server.client).at(1).busy; }));

    // A pane that closed after the listing: tmux fails, so does the call.
    EXPECT_FALSE(ExternalTerminals::send(server.client, "tmux|%7", "echo no"));
    EXPECT_EQ(ExternalTerminals::read(server.client, "tmux|%7"), std::nullopt);
}

// A login shell on a fresh system has no LANG, LC_ALL or LC_CTYPE: tmux takes such a
// client for ASCII unless told otherwise, and writes tabs and non-ASCII bytes as "_".
TEST(ExternalTerminals, ListsAndReadsPanesWhateverTheCallersLocale) {
    PrivateTmux server;
    ASSERT_EQ(server.tmux({"new-session", "-d", "-s", "сеанс", "-x", "80", "-y", "24", quietShell}).status, 0);
    fs::path withoutLocale = server.folder / "tmux";
    std::ofstream(withoutLocale) << "#!/bin/sh\nexec env -u LANG -u LC_ALL -u LC_CTYPE -u LANGUAGE -u TMUX "
                                 << server.client.program << " \"$@\"\n";
    fs::permissions(withoutLocale, fs::perms::owner_all);
    TmuxClient client = server.client;
    client.program = withoutLocale.string();

    std::vector<ExternalSession> panes = ExternalTerminals::sessions(client);
    ASSERT_EQ(panes.size(), 1u);
    EXPECT_EQ(panes[0].id, "tmux|%0");
    EXPECT_EQ(panes[0].name, "сеанс:0.0");
    EXPECT_TRUE(panes[0].tty.starts_with("/dev/pts/")) << panes[0].tty;

    ASSERT_TRUE(ExternalTerminals::send(client, "tmux|%0", "echo три слова"));
    EXPECT_TRUE(eventually([&] {
        auto text = ExternalTerminals::read(client, "tmux|%0");
        return text && text->find("\nтри слова\n") != std::string::npos;
    }));
}

TEST(ExternalTerminals, RefusesIdsOfNoPaneAndNeverStartsAServer) {
    PrivateTmux server;
    for (const char* id : {"", "tmux", "tmux|", "|", "iTerm2|%0", "tmux|main:0", "tmux|%", "tmux|%1|x", "tmux|{last}"}) {
        EXPECT_EQ(ExternalTerminals::paneOf(id), std::nullopt) << id;
        EXPECT_FALSE(ExternalTerminals::send(server.client, id, "x")) << id;
    }
    EXPECT_EQ(ExternalTerminals::paneOf("||tmux|%12"), "%12");

    EXPECT_TRUE(ExternalTerminals::sessions(server.client).empty());
    EXPECT_EQ(ExternalTerminals::read(server.client, "tmux|%0"), std::nullopt);
    EXPECT_FALSE(ExternalTerminals::send(server.client, "tmux|%0", "echo"));
    EXPECT_FALSE(fs::exists(server.client.socket)) << "a call started a server";

    TmuxClient missing;
    EXPECT_TRUE(ExternalTerminals::sessions(missing).empty());
}

TEST(ExternalTerminals, GivesUpOnAClientThatHangs) {
    TestFolder folder;
    fs::path fake = folder / "tmux";
    // Answers that it runs, then never finishes anything else.
    std::ofstream(fake) << "#!/bin/sh\ncase \" $* \" in *\" ls \"*) exit 0;; esac\nexec sleep 1000\n";
    fs::permissions(fake, fs::perms::owner_all);
    TmuxClient hanging;
    hanging.program = fake.string();
    hanging.timeoutSeconds = 0.5;
    EXPECT_TRUE(ExternalTerminals::sessions(hanging).empty());
    EXPECT_EQ(ExternalTerminals::read(hanging, "tmux|%0"), std::nullopt);
    EXPECT_FALSE(ExternalTerminals::send(hanging, "tmux|%0", "x"));
}

TEST(ExternalTerminals, ReadsAListingLineByLine) {
    TestFolder proc;
    // 100 is a shell at its prompt, 200 has handed its terminal to another group.
    auto stat = [&](int pid, int tpgid) {
        fs::create_directories(proc / std::to_string(pid));
        std::ofstream(proc / std::to_string(pid) / "stat")
            << pid << " (bash) S 1 " << pid << " " << pid << " 34816 " << tpgid
            << " 4194560 100 0 0 0 1 2 0 0 20 0 1 0 500 1000 100 18446744073709551615 0 0 0 0 0 0 0 0 0 0 0 0 17 0 0 0 0 0 0\n";
    };
    stat(100, 100);
    stat(200, 300);
    const std::string listing =
        "\n%0\t/dev/pts/1\t100\tmain:0.0\n"
        "%1\t/dev/pts/2\t200\tweird\tname:1.0\r\n"
        "%2\t/dev/pts/3\t999\t\n"
        "%3\t/dev/pts/4\t100\n"
        "\t/dev/pts/5\t100\tx:0.0\n"
        "pane\t/dev/pts/6\t100\tx:0.0\n";
    std::vector<ExternalSession> panes = ExternalTerminals::parseListing(listing, proc.path());
    const std::vector<ExternalSession> expected{
        {"tmux|%0", "tmux", "main:0.0", "/dev/pts/1", false},
        {"tmux|%1", "tmux", "weird\tname:1.0", "/dev/pts/2", true},
        {"tmux|%2", "tmux", "/dev/pts/3", "/dev/pts/3", false},
    };
    EXPECT_EQ(panes, expected);
}

}  // namespace
}  // namespace externalTerminalsTest
