/*
 * Builds traces by hand and checks how a LoadTrace turns into a RemoteTrace that holds words in
 * place of load levels, how such words parse back, and how the start of the current level is found
 * from the runs. Times are offsets in seconds from one fixed base.
 */
#include "VantorCore/Readings/LoadTrace.hpp"
#include "VantorCore/Readings/RemoteTrace.hpp"

#include <gtest/gtest.h>

namespace remoteTraceTest {
namespace {

Date at(double seconds) { return Clock::fromSecondsSince1970(1'800'000'000 + seconds); }

RemoteTrace::Run run(double start, double end, const char* level) { return {at(start), at(end), level, {}, {}, {}}; }

TEST(RemoteTrace, CarriesEveryRunWithItsWordAndEveryJobStart) {
    LoadTrace trace;
    trace.runs.push_back({at(0), at(60), LoadLevel::ok, std::nullopt, std::nullopt, std::nullopt});
    trace.runs.push_back({at(60), at(120), LoadLevel::overloaded, "swap", "своп", "החלפה"});
    trace.jobStarts.push_back({"a", at(30), "build"});
    const RemoteTrace remote(trace);
    ASSERT_EQ(remote.runs.size(), 2u);
    EXPECT_EQ(remote.runs[0], run(0, 60, "ok"));
    EXPECT_EQ(remote.runs[1], (RemoteTrace::Run{at(60), at(120), "overloaded", "swap", "своп", "החלפה"}));
    // A job start is reduced to its time; its other two fields are not carried over.
    EXPECT_EQ(remote.jobStarts, std::vector<Date>{at(30)});
}

TEST(RemoteTrace, ParsesOnlyTheFourWordsExactly) {
    EXPECT_EQ(parseLoadLevel("ok"), LoadLevel::ok);
    EXPECT_EQ(parseLoadLevel("busy"), LoadLevel::busy);
    EXPECT_EQ(parseLoadLevel("overloaded"), LoadLevel::overloaded);
    EXPECT_EQ(parseLoadLevel("critical"), LoadLevel::critical);
    for (const char* word : {"", "OK", "Busy", " ok", "warning"}) EXPECT_EQ(parseLoadLevel(word), std::nullopt) << word;
}

TEST(RemoteTrace, CurrentLevelSinceWalksBackWhileTheWordStaysTheSame) {
    RemoteTrace trace;
    EXPECT_EQ(currentLevelSince(trace), std::nullopt);
    trace.runs = {run(0, 10, "busy")};
    EXPECT_EQ(currentLevelSince(trace), at(0));
    trace.runs = {run(0, 10, "busy"), run(10, 20, "ok"), run(30, 40, "busy"), run(40, 50, "busy")};
    // The last word is busy, so the walk passes the runs at 40 and 30 and stops at the ok run. The
    // earlier busy run at 0 does not count.
    EXPECT_EQ(currentLevelSince(trace), at(30));
    trace.runs.push_back(run(50, 60, "critical"));
    EXPECT_EQ(currentLevelSince(trace), at(50));
}

}  // namespace
}  // namespace remoteTraceTest
