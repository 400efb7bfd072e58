#include "HostHarness.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace termHostRestoreTest {
namespace {

using hostHarness::Client;
using hostHarness::Host;
using hostHarness::message;
using hostHarness::ScratchHome;

std::optional<Term::TermSessionInfo> listed(Client& client, const std::string& id) {
    client.send(message("list"));
    auto list = client.next("sessions", 2);
    if (!list || !list->sessions) return std::nullopt;
    for (const auto& s : *list->sessions)
        if (s.id == id) return s;
    return std::nullopt;
}

TEST(TermHostRestore, ARestartBringsBackTheScreenAndTheRunningCommand) {
    ScratchHome scratch;
    std::ofstream(scratch.home() / ".bashrc") << "\n";
    // The shells' line editor sets no bracketed paste of its own, so the only one is the
    // saved screen's: the restored shell's prompt may still have it on when the host reads
    // its screen after the restore.
    std::ofstream(scratch.home() / ".inputrc") << "set enable-bracketed-paste off\n";
    std::string id;
    TermSessionStore store{scratch.data() / "TavrinVantor/term-sessions"};
    {
        Host first(scratch, "/bin/bash", true);
        Client client(scratch.socket());
        id = client.create();
        auto rename = message("rename", id);
        rename.title = "work";
        client.send(rename);
        // Modes the program turns on stay in its saved screen.
        client.type(id, "printf 'before-restart\\e[?1000h\\e[?1h\\e[?2004h'\r");
        ASSERT_TRUE(client.outputHas(id, "before-restart"));
        client.type(id, "sleep 1000\r");
        ASSERT_TRUE(waitFor([&] {
            auto s = listed(client, id);
            return s && s->foreground == "sleep";
        }));
        first.host.shutdown();
        first.host.shutdown();  // a second call does nothing
        auto saved = store.load();
        ASSERT_EQ(saved.size(), 1u);
        EXPECT_EQ(saved[0].first.id, id);
        EXPECT_EQ(saved[0].first.title, "work");
        EXPECT_EQ(saved[0].first.command, "sleep 1000");
        EXPECT_NE(saved[0].second.find("before-restart"), std::string::npos);
        EXPECT_NE(saved[0].second.find("\x1b[?1000h"), std::string::npos);
    }

    Host second(scratch, "/bin/bash", true);
    Client client(scratch.socket());
    // The command is typed again into the fresh shell.
    ASSERT_TRUE(waitFor([&] {
        auto s = listed(client, id);
        return s && s->foreground == "sleep" && s->title == "work";
    }));
    client.send(message("attach", id));
    ASSERT_TRUE(client.next("attached"));
    ASSERT_TRUE(client.outputHas(id, "session restored after the session server restarted")) << client.output(id);
    std::string replay = client.output(id);
    EXPECT_LT(replay.find("before-restart"), replay.find("session restored"));
    for (const char* mode : {"\x1b[?1000h", "\x1b[?1h", "\x1b[?2004h"}) EXPECT_EQ(replay.find(mode), std::string::npos) << mode + 1;

    // The restore saved at once, and a second save without output writes nothing new.
    second.host.loop().sync([&] { second.host.save(false); });
    auto mtime = std::filesystem::last_write_time(store.directory / "sessions.json");
    std::filesystem::last_write_time(store.directory / "sessions.json", mtime - std::chrono::hours(1));
    second.host.loop().sync([&] { second.host.save(false); });
    EXPECT_EQ(std::filesystem::last_write_time(store.directory / "sessions.json"), mtime - std::chrono::hours(1));
}

// Sessions an older host saved with titles of megabytes come back with their titles cut, so
// every list still reaches the clients, and they are saved again cut.
TEST(TermHostRestore, HugeSavedTitlesComeBackCut) {
    ScratchHome scratch;
    std::string cyrillic;
    for (int i = 0; i < 2'700'000; ++i) cyrillic += "ж";
    TermSessionStore store{scratch.data() / "TavrinVantor/term-sessions"};
    store.save({SavedSession{"first", std::string(5 * 1024 * 1024, 't'), std::nullopt, 80, 24, {}, {}, {}},
                SavedSession{"second", cyrillic, std::nullopt, 80, 24, {}, {}, {}}},
               {});
    Host host(scratch, "/bin/bash", true);
    Client client(scratch.socket());
    std::string eighty;
    for (int i = 0; i < 80; ++i) eighty += "ж";
    auto first = listed(client, "first");
    ASSERT_TRUE(first) << "the list did not reach the client";
    EXPECT_EQ(first->title, std::string(80, 't'));
    auto second = listed(client, "second");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->title, eighty);
    auto saved = store.load();
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].first.title, std::string(80, 't'));
    EXPECT_EQ(saved[1].first.title, eighty);
}

// Kept commands of megabytes (a long command line, saved by an older host) would make the
// list pass the longest frame: the last sessions' details give way, every session stays listed.
TEST(TermHostRestore, AListTooLongForOneFrameDropsTheLastSessionsDetails) {
    ScratchHome scratch;
    const std::string kept = "true" + std::string(5 * 1024 * 1024, ' ');
    TermSessionStore store{scratch.data() / "TavrinVantor/term-sessions"};
    store.save({SavedSession{"first", "one", std::nullopt, 80, 24, {}, {}, kept},
                SavedSession{"second", "two", std::nullopt, 80, 24, {}, {}, kept}},
               {});
    Host host(scratch, "/bin/bash", true);
    Client client(scratch.socket());
    client.send(message("list"));
    auto list = client.next("sessions", 5);
    ASSERT_TRUE(list && list->sessions) << "the list did not reach the client";
    ASSERT_EQ(list->sessions->size(), 2u);
    EXPECT_EQ(list->sessions->at(0).title, "one");
    EXPECT_TRUE(list->sessions->at(0).keep == kept);
    EXPECT_EQ(list->sessions->at(1).title, "two");
    EXPECT_FALSE(list->sessions->at(1).keep);
    EXPECT_FALSE(client.closed());
}

TEST(TermHostRestore, AKeptCommandIsTypedAgainWithAGrowingDelay) {
    ScratchHome scratch;
    std::ofstream(scratch.home() / ".bashrc") << "\n";
    Host host(scratch, "/bin/bash");
    host.host.keepQuietInput = 0;
    Client client(scratch.socket());
    std::string id = client.create();
    client.type(id, "ls /no-such-folder-here\r");
    ASSERT_TRUE(client.outputHas(id, "no-such-folder-here"));
    ASSERT_TRUE(waitFor([&] { return host.finishedCommands().size() == 1; }));
    auto keep = message("keep", id);
    keep.keep = true;
    client.send(keep);
    auto sessions = client.next("sessions");
    ASSERT_TRUE(sessions);
    EXPECT_EQ(sessions->sessions->at(0).keep, "ls /no-such-folder-here");
    // Typed at once (nothing runs), ends at once: restarts after 5 s, then 10 s.
    ASSERT_TRUE(client.outputHas(id, "ended with code 2; starting it again in 5 s", 5));
    ASSERT_TRUE(client.outputHas(id, "ended with code 2; starting it again in 10 s", 10));
    keep.keep = false;
    client.send(keep);
    ASSERT_TRUE(client.next("sessions"));

    auto none = message("keep", id);
    none.keep = true;
    Client fresh(scratch.socket());
    std::string other = fresh.create();
    none.session = other;
    fresh.send(none);
    auto error = fresh.next("error");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->error, "nothing to keep: run the command first");
}

}  // namespace
}  // namespace termHostRestoreTest
