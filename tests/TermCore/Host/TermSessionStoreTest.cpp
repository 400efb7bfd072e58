/*
 * Saves session lists and screens into scratch folders, then checks both what load() returns and
 * which files, bytes and modes lie on disk. The list is one JSON record, sessions.json, and a
 * screen is a file of its own named after the session's id, so the tests look at the two
 * separately. Several tests save twice into one folder, because what a second save keeps or
 * removes depends on what the first one left there.
 */
#include "TermCore/Host/TermSessionStore.hpp"

#include "Platform/Files.hpp"
#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace termSessionStoreTest {
namespace {

namespace fs = std::filesystem;

// Fills in only the id and the size; the optional fields stay unset, so a test can tell an absent
// field from one that was saved.
SavedSession session(std::string id) {
    SavedSession s;
    s.id = std::move(id);
    s.cols = 80;
    s.rows = 24;
    return s;
}

// A file that can't be read gives "<missing>", which keeps it apart from a file that is there but
// empty.
std::string contentOf(const fs::path& file) { return Files::read(file).value_or("<missing>"); }

// Sorted because a directory iterator gives names in no fixed order; subfolders are listed as well
// as files.
std::vector<std::string> filesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The mask drops the file type bits and keeps the permissions. If stat fails, the zeroed struct
// gives mode 0, which matches none of the expected modes.
mode_t modeOf(const fs::path& p) {
    struct stat st{};
    ::stat(p.c_str(), &st);
    return st.st_mode & 07777;
}

TEST(TermSessionStore, SavesAndLoadsSessionsWithTheirScreensInOrder) {
    TestFolder root;
    // Two levels below the root, neither made by the test, so save has to create the path itself.
    TermSessionStore store{root.path() / "a" / "term-sessions"};
    SavedSession full = session("b-2");
    full.title = "build";
    full.cwd = "/home/x/My Files";
    full.command = "claude -c";
    full.claudeSession = "abc";
    full.keep = "npm run dev";
    SavedSession bare = session("a-1");
    // "b-2" is listed before "a-1" on purpose: load has to follow the order of the list, while the
    // map of screens sorts by id.
    store.save({full, bare}, {{"b-2", "\x1b[0mscreen of b"}, {"a-1", ""}});

    auto loaded = store.load();
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[0].first, full);
    EXPECT_EQ(loaded[0].second, "\x1b[0mscreen of b");
    EXPECT_EQ(loaded[1].first, bare);
    EXPECT_EQ(loaded[1].second, "");
    EXPECT_TRUE(store.hasSavedSessions());

    // Absent fields are left out, not written as null; the files are private.
    std::string json = contentOf(store.directory / "sessions.json");
    EXPECT_EQ(json.find("null"), std::string::npos) << json;
    // The search starts at "a-1", the second record, so the title of "b-2" before it does not
    // count.
    EXPECT_EQ(json.find("title", json.find("a-1")), std::string::npos) << json;
    EXPECT_EQ(modeOf(store.directory), 0700u);
    EXPECT_EQ(modeOf(store.directory / "sessions.json"), 0600u);
    EXPECT_EQ(modeOf(store.directory / "b-2.screen"), 0600u);
}

TEST(TermSessionStore, KeepsScreensWithoutNewBytesAndDropsThoseOfGoneSessions) {
    TestFolder root;
    TermSessionStore store{root.path()};
    store.save({session("one"), session("two")}, {{"one", "first one"}, {"two", "first two"}});
    // "one" is still listed but brings no screen, so its earlier file stays; "two" is no longer
    // listed, so its file goes.
    store.save({session("one"), session("three")}, {{"three", "new three"}});
    EXPECT_EQ(filesIn(root.path()), (std::vector<std::string>{"one.screen", "sessions.json", "three.screen"}));
    EXPECT_EQ(contentOf(root / "one.screen"), "first one");

    // Saving no sessions still writes a record, the empty array, and a record like that does not
    // count as saved sessions.
    store.save({}, {});
    EXPECT_EQ(filesIn(root.path()), (std::vector<std::string>{"sessions.json"}));
    EXPECT_EQ(contentOf(root / "sessions.json"), "[]");
    EXPECT_TRUE(store.load().empty());
    EXPECT_FALSE(store.hasSavedSessions());
}

TEST(TermSessionStore, IdsThatCannotNameAFileGetNoScreenFile) {
    TestFolder root;
    fs::path folder = root.path() / "store";
    TermSessionStore store{folder};
    Files::writeAtomically(root.path() / "outside.screen", "outside");
    // The length is given for the id with a NUL inside, since a plain literal would end at "n".
    std::vector<SavedSession> sessions{session(".."), session("a/b"), session("."), session(""),
                                       session(std::string("n\0ul", 4)), session("ok")};
    std::map<std::string, std::string> screens;
    for (const SavedSession& s : sessions) screens[s.id] = "screen";
    store.save(sessions, screens);

    EXPECT_EQ(filesIn(folder), (std::vector<std::string>{"ok.screen", "sessions.json"}));
    EXPECT_EQ(filesIn(root.path()), (std::vector<std::string>{"outside.screen", "store"}));
    // "../outside" would name a file beside the folder: it reads as no screen.
    store.save({session("../outside"), session("ok")}, {});
    auto loaded = store.load();
    // An id that cannot name a file costs a session its screen only, not its place in the list.
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[0].second, "");
    EXPECT_EQ(loaded[1].second, "screen");
    EXPECT_EQ(contentOf(root / "outside.screen"), "outside");
}

TEST(TermSessionStore, CutsALongScreenAtARowStartBehindAReset) {
    // Rows of coloured text, the way a replay writes them: each row begins with its SGR.
    std::string row = "\x1b[0;1;38;2;10;20;30m" + std::string(80, 'x') + "\x1b[0m";
    std::string screen = "\x1b[0m\x1b[H\x1b[2J\x1b[3J";
    while (screen.size() < 3'000'000) screen += row + "\r\n";
    screen += "\x1b[24;1H";

    TestFolder root;
    TermSessionStore store{root.path()};
    store.save({session("big")}, {{"big", screen}});
    std::string kept = contentOf(root / "big.screen");

    EXPECT_LE(kept.size(), TermSessionStore::screenLimit);
    // The cut moves forward to the next row start, so less than one row is lost to it. A row is
    // 104 bytes; the 6 more are its line end (2) and the reset put in front (4), so the kept text
    // is longer than the limit less 110.
    EXPECT_GT(kept.size(), TermSessionStore::screenLimit - row.size() - 6);
    ASSERT_TRUE(kept.starts_with("\x1b[0m" + row)) << kept.substr(0, 40);
    // Behind the four bytes of the added reset, the rest must be the unchanged tail of the screen,
    // with the final cursor move.
    EXPECT_TRUE(screen.ends_with(kept.substr(4)));

    // A replay that fits is kept byte for byte, and so is one of exactly the limit.
    std::string exact(TermSessionStore::screenLimit, 'y');
    EXPECT_EQ(TermSessionStore::keptScreen(exact), exact);
    EXPECT_EQ(TermSessionStore::keptScreen("short"), "short");
    // Without any row start in the kept part there is nothing safe to keep.
    EXPECT_EQ(TermSessionStore::keptScreen(std::string(TermSessionStore::screenLimit + 1, 'z')), "");
}

TEST(TermSessionStore, LoadsNothingFromARecordItCannotRead) {
    struct Case {
        const char* json;
        std::size_t sessions;
    };
    // One unreadable record empties the whole list, as the third case shows: its first session is
    // complete, yet none is loaded. An unknown key, or null in an optional field, does no harm.
    const std::vector<Case> cases{
        {R"([{"id":"a","rows":24}])", 0},
        {R"([{"id":"a","cols":"80","rows":24}])", 0},
        {R"([{"id":"a","cols":80,"rows":24},{"cols":80,"rows":24}])", 0},
        {R"({"id":"a","cols":80,"rows":24})", 0},
        {R"([{"id":"a","cols":80,"rows":24)", 0},
        {"", 0},
        {R"([{"id":"a","cols":80,"rows":24,"pinned":true,"title":null}])", 1},
        {R"([])", 0},
    };
    for (const Case& c : cases) {
        TestFolder root;
        Files::writeAtomically(root / "sessions.json", c.json);
        // The screen file is there in every case, so a count of 0 can come only from the record.
        Files::writeAtomically(root / "a.screen", "screen");
        auto loaded = TermSessionStore{root.path()}.load();
        ASSERT_EQ(loaded.size(), c.sessions) << c.json;
        if (c.sessions == 1) {
            EXPECT_EQ(loaded[0].first.title, std::nullopt);
            EXPECT_EQ(loaded[0].second, "screen");
        }
    }
    EXPECT_TRUE(TermSessionStore{"/nonexistent/term-sessions"}.load().empty());
}

}  // namespace
}  // namespace termSessionStoreTest
