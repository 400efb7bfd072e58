/*
 * Checks that the guest ceiling read back from a folder counts as in force when two things on disk
 * agree: status.json carries a fresh sample time, and the saved guard record holds a guest
 * ceiling. In the other cases tried here the answer is 0.
 */
#include "VantorCore/Guard/OverloadGuard.hpp"

#include "Platform/Files.hpp"
#include "TestFolder.hpp"
#include "VantorCore/Snapshot/StatusDocuments.hpp"

#include <gtest/gtest.h>

namespace guestCeilingTest {
namespace {

Date at(double secondsSince1970) { return Clock::fromSecondsSince1970(secondsSince1970); }

void sampledAt(const TestFolder& folder, double seconds) {
    VantorSnapshot snapshot;
    snapshot.metrics.timestamp = at(seconds);
    VantorStore::saveStatus(snapshot, folder / "status.json");
}

TEST(GuestCeiling, InForceOnlyWhileTheApplicationSamplesAndTheGuardHoldsOne) {
    TestFolder folder;
    const double now = 1800000000;
    OverloadGuard record;
    record.guestCeilingMB = 6144;
    record.save(folder.path());

    EXPECT_EQ(OverloadGuard::guestCeilingInForce(folder.path(), at(now)), 0);  // no status.json

    // The age limit includes its end: a sample 60 s old still counts, one 61 s old does not.
    sampledAt(folder, now - 60);
    EXPECT_EQ(OverloadGuard::guestCeilingInForce(folder.path(), at(now)), 6144);
    sampledAt(folder, now - 61);
    EXPECT_EQ(OverloadGuard::guestCeilingInForce(folder.path(), at(now)), 0);

    sampledAt(folder, now);
    record.guestCeilingMB.reset();
    // An owner's ceiling in the file does not stand in for an absent guest one when reading.
    record.ceilingMB = 8192;
    record.save(folder.path());
    EXPECT_EQ(OverloadGuard::guestCeilingInForce(folder.path(), at(now)), 0);  // none in the file

    ASSERT_TRUE(Files::writeAtomically(folder / "guard.json", "{not json"));
    EXPECT_EQ(OverloadGuard::guestCeilingInForce(folder.path(), at(now)), 0);
    ASSERT_TRUE(Files::writeAtomically(folder / "status.json", "{not json"));
    EXPECT_EQ(OverloadGuard::guestCeilingInForce(folder.path(), at(now)), 0);
}

}  // namespace

}  // namespace guestCeilingTest
