/*
 * Follows cleanup proposals through a file queue: each is added as a pending JSON file named after
 * its id, then leaves the pending folder when it is answered or expires, and can still be looked
 * up by id. Every test has its own folder and passes the current time in, so expiry is checked to
 * the second. Ids become file names, which is why malformed ids, mismatched names and links are
 * tried as well.
 */
#include "Platform/Files.hpp"
#include "TestFolder.hpp"
#include "VantorCore/Store/CleanupRequests.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace cleanupRequestsTest {
namespace {

namespace fs = std::filesystem;
using VantorStore::RequestQueue;

const Date now = Clock::fromSecondsSince1970(1.8e9);
Date ago(double seconds) { return Clock::fromSecondsSince1970(1.8e9 - seconds); }

CleanupSuggestion madeAgo(double seconds) {
    CleanupSuggestion s = CleanupSuggestion::make("space for a build", {"npm-cache", "pip-cache"});
    s.created = ago(seconds);
    return s;
}

// The folder has to stay declared before the queue, because members are initialised in that order
// and the queue's path is built from the folder.
struct Queue {
    TestFolder folder;
    RequestQueue queue{folder / "cleanups"};
    fs::path pending(const std::string& id) const { return queue.pending() / (id + ".json"); }
    fs::path done(const std::string& id) const { return queue.done() / (id + ".json"); }
};

TEST(CleanupRequests, AProposalIsFiledUnderItsIdAndReadBackWhole) {
    Queue q;
    const CleanupSuggestion s = madeAgo(10);
    EXPECT_TRUE(VantorStore::isUUID(s.id));
    VantorStore::addCleanup(q.queue, s);
    EXPECT_TRUE(Files::exists(q.pending(s.id)));
    EXPECT_EQ(VantorStore::cleanup(q.queue, s.id), s);
    EXPECT_EQ(VantorStore::pendingCleanups(q.queue, now), std::vector<CleanupSuggestion>{s});

    CleanupSuggestion answered = s;
    answered.status = "answered";
    answered.cleaned = {"npm-cache"};
    answered.freedBytes = 31457280;
    answered.answeredAt = now;
    VantorStore::resolveCleanup(q.queue, answered);
    EXPECT_FALSE(Files::exists(q.pending(s.id)));
    // Lookup by id still works after the pending file is gone, and returns the answered record
    // with all its fields.
    EXPECT_EQ(VantorStore::cleanup(q.queue, s.id), answered);
    EXPECT_TRUE(VantorStore::pendingCleanups(q.queue, now).empty());
}

TEST(CleanupRequests, IdsThatAreNotUUIDsNameNothing) {
    Queue q;
    CleanupSuggestion s = madeAgo(10);
    // The long entry has 36 characters like a real UUID, so length alone must not be enough, and
    // the last is a real one with a character too many. The list is built before the loop
    // overwrites s.id, which that last entry needs.
    const std::vector<std::string> ids{"", ".", "..", "../x", "A", "not-a-uuid-of-the-right-length-xxxxx", s.id + "0"};
    for (const std::string& id : ids) {
        s.id = id;
        VantorStore::addCleanup(q.queue, s);
        EXPECT_FALSE(VantorStore::cleanup(q.queue, id)) << id;
    }
    // Not even the pending folder was made, so a refused id is turned away before anything touches
    // the disk.
    EXPECT_FALSE(fs::exists(q.queue.pending()));
}

TEST(CleanupRequests, AFileOfAnotherNameOrALinkIsNotRead) {
    Queue q;
    const CleanupSuggestion s = madeAgo(10);
    VantorStore::addCleanup(q.queue, s);
    // The same record under another UUID, and a link to it under a third.
    const CleanupSuggestion other = madeAgo(10);
    // The copy still carries the first id inside, so its name and content disagree. Accepting it
    // would list one proposal twice.
    fs::copy_file(q.pending(s.id), q.pending(other.id));
    const CleanupSuggestion linked = madeAgo(10);
    fs::create_symlink(q.pending(s.id), q.pending(linked.id));
    EXPECT_FALSE(VantorStore::cleanup(q.queue, other.id));
    EXPECT_FALSE(VantorStore::cleanup(q.queue, linked.id));
    EXPECT_EQ(VantorStore::pendingCleanups(q.queue, now), std::vector<CleanupSuggestion>{s});
}

TEST(CleanupRequests, AProposalExpiresAfterFifteenMinutesAndTheOldestLiveOneWaits) {
    Queue q;
    // The limit is 900 seconds, with one proposal a second beyond it and one a second within. They
    // are added out of order, so the oldest live one must be found by its date and not by when it
    // was filed.
    const CleanupSuggestion stale = madeAgo(901), live = madeAgo(899), later = madeAgo(10);
    for (const auto& s : {later, stale, live}) VantorStore::addCleanup(q.queue, s);
    EXPECT_EQ(VantorStore::expireStaleCleanups(q.queue, now), live);
    std::optional<CleanupSuggestion> expired = VantorStore::cleanup(q.queue, stale.id);
    ASSERT_TRUE(expired);
    EXPECT_EQ(expired->status, "expired");
    EXPECT_FALSE(expired->answeredAt);
    EXPECT_FALSE(Files::exists(q.pending(stale.id)));
    EXPECT_TRUE(Files::exists(q.pending(later.id)));
}

// Dated ahead, a proposal would otherwise sit before the owner for ever.
TEST(CleanupRequests, AProposalFromTheFutureCountsAsMadeNowAndExpiresInItsTime) {
    Queue q;
    // A negative age gives a date one year ahead.
    const CleanupSuggestion ahead = madeAgo(-86400 * 365);
    VantorStore::addCleanup(q.queue, ahead);
    std::optional<CleanupSuggestion> shown = VantorStore::expireStaleCleanups(q.queue, now);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->created, now);
    // The corrected date is also saved. If it were only returned, each later call would count from
    // its own present and the proposal would never reach its 900 seconds.
    EXPECT_EQ(VantorStore::cleanup(q.queue, ahead.id)->created, now);
    EXPECT_TRUE(VantorStore::expireStaleCleanups(q.queue, Clock::fromSecondsSince1970(1.8e9 + 900)));
    EXPECT_FALSE(VantorStore::expireStaleCleanups(q.queue, Clock::fromSecondsSince1970(1.8e9 + 901)));
    EXPECT_EQ(VantorStore::cleanup(q.queue, ahead.id)->status, "expired");
}

}  // namespace
}  // namespace cleanupRequestsTest
