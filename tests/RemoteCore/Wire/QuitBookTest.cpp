/*
 * Checks the book of apps that were asked to quit: the phase shown for one entry, and what an
 * answer does to the entries of its app. Phase is worked out from the given times and flags alone,
 * while apply changes the book in place. Each answer case starts from a fresh copy of the same
 * book, so the cases do not affect one another.
 */
#include "RemoteCore/Wire/QuitBook.hpp"

#include <gtest/gtest.h>

namespace quitBookTest {
namespace {

Date at(double seconds) { return Clock::fromSecondsSince1970(1'767'225'600 + seconds); }

AskedQuit asked(const std::string& path) {
    AskedQuit a;
    a.app.name = "App";
    a.app.bundlePath = path;
    a.at = at(0);
    return a;
}

RemoteResult answer(bool ok, std::optional<std::string> path, std::optional<bool> ignored = std::nullopt) {
    RemoteResult r;
    r.ok = ok;
    r.message = "m";
    r.bundlePath = std::move(path);
    r.ignored = ignored;
    return r;
}

TEST(QuitBook, PhaseFollowsTheRunningListTheFlagAndTheGrace) {
    // The arguments are the time asked, whether the app still runs, whether it ignored the
    // request, and now. Not running means closed whatever the rest says. An ignored request is
    // waiting at once; otherwise closing lasts for ten seconds, with 9.9 still inside and 10
    // already outside.
    EXPECT_EQ(QuitBook::phase(at(0), true, false, at(9.9)), QuitPhase::closing);
    EXPECT_EQ(QuitBook::phase(at(0), true, false, at(10)), QuitPhase::waiting);
    EXPECT_EQ(QuitBook::phase(at(0), true, true, at(0)), QuitPhase::waiting);
    EXPECT_EQ(QuitBook::phase(at(0), false, true, at(0)), QuitPhase::closed);
    EXPECT_EQ(QuitBook::phase(at(0), false, false, at(100)), QuitPhase::closed);
}

TEST(QuitBook, AnswersMarkRemoveOrLeaveEveryEntryOfTheirApp) {
    // Two keys share one bundle path, which shows that answers are matched by path and reach each
    // such entry, not just the first.
    const QuitBook::Book start{{"a", asked("/opt/A")}, {"a2", asked("/opt/A")}, {"b", asked("/opt/B")}};
    struct Case {
        const char* what;
        RemoteResult result;
        bool concerned;
        std::vector<std::string> keys;
        bool aIgnored;
    } cases[] = {
        {"success leaves the book", answer(true, "/opt/A"), true, {"a", "a2", "b"}, false},
        {"ignored marks every entry", answer(false, "/opt/A", true), true, {"a", "a2", "b"}, true},
        {"failure removes", answer(false, "/opt/A"), true, {"b"}, false},
        {"failure with ignored false removes", answer(false, "/opt/A", false), true, {"b"}, false},
        {"another app", answer(false, "/opt/C"), false, {"a", "a2", "b"}, false},
        {"no bundle path", answer(false, std::nullopt), false, {"a", "a2", "b"}, false},
    };
    for (const Case& c : cases) {
        QuitBook::Book book = start;
        // The return value tells whether the answer matched an entry, not whether the book
        // changed: a success returns true and leaves everything in place.
        EXPECT_EQ(QuitBook::apply(c.result, book), c.concerned) << c.what;
        std::vector<std::string> keys;
        for (const auto& [key, entry] : book) keys.push_back(key);
        EXPECT_EQ(keys, c.keys) << c.what;
        // Failures remove both entries of the app, so the flags can be read only in the cases
        // where they remain.
        if (book.contains("a2")) {
            EXPECT_EQ(book.at("a").ignored, c.aIgnored) << c.what;
            EXPECT_EQ(book.at("a2").ignored, c.aIgnored) << c.what;
        }
        EXPECT_FALSE(book.contains("b") && book.at("b").ignored) << c.what;
    }
}

}  // namespace
}  // namespace quitBookTest
