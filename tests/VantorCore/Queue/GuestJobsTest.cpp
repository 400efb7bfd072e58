#include "ChildProcess.hpp"
#include "TestFolder.hpp"

#include "Platform/Files.hpp"
#include "VantorCore/Queue/GuestJobs.hpp"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

namespace {

std::string job(long pid, const std::string& extra = "") {
    return R"({"pid":)" + std::to_string(pid) + R"(,"host":"Studio","label":"build","started":1765853641.5)" + extra +
           "}";
}

TEST(GuestJobs, PidsOfTheLiveJobs) {
    TestFolder folder;
    EXPECT_EQ(GuestJobs::url(folder.path()), folder.path() / "guest-jobs.json");
    EXPECT_TRUE(GuestJobs::pids(folder.path()).empty());

    const long me = ::getpid();
    pid_t gone = startChild([] { return 0; });
    waitChild(gone);
    ASSERT_TRUE(Files::writeAtomically(
        GuestJobs::url(folder.path()),
        "[" + job(me) + "," + job(gone) + "," + job(0) + "," + job(-3) + "," +
            job(1, R"(,"repoKey":"k","paused":[5,6],"pausedSince":1765853650,"pausedReason":"heat","pausedStarts":[1,0],"extra":true)") +
            "," + job(me) + "]"));
    EXPECT_EQ(GuestJobs::pids(folder.path()), (std::set<std::int32_t>{1, static_cast<std::int32_t>(me)}));
}

TEST(GuestJobs, AFileThatDoesNotDecodeWholeHasNoPids) {
    TestFolder folder;
    const long me = ::getpid();
    const std::string damaged[] = {
        "",
        "{}",
        "[" + job(me),
        "[" + job(me) + R"(,{"pid":)" + std::to_string(me) + R"(,"host":"Studio","started":1}])",  // no label
        R"([{"pid":)" + std::to_string(me) + R"(,"host":"S","label":"l","started":"2025-12-16T02:54:01Z"}])",
        "[" + job(me, R"(,"pausedStarts":[-1])") + "]",
        "[" + job(me, R"(,"paused":["5"])") + "]",
    };
    for (const std::string& text : damaged) {
        ASSERT_TRUE(Files::writeAtomically(GuestJobs::url(folder.path()), text));
        EXPECT_TRUE(GuestJobs::pids(folder.path()).empty()) << text;
    }
}

TEST(GuestJobs, RecordRoundTripsInTheQueueForm) {
    GuestJob j;
    j.pid = 42;
    j.host = "Studio";
    j.label = "build";
    j.started = Clock::fromSecondsSince1970(1765853641.5);
    auto bare = Json::toJson(j, Json::Form::queue);
    ASSERT_TRUE(bare);
    EXPECT_EQ(*bare, R"({"host":"Studio","label":"build","pid":42,"started":1765853641.5})");
    j.repoKey = "repo";
    j.paused = std::vector<std::int32_t>{5, 6};
    j.pausedSince = Clock::fromSecondsSince1970(1765853650.25);
    j.pausedReason = "owner";
    j.pausedStarts = std::vector<std::uint64_t>{18446744073709551615ull, 0};
    auto text = Json::toJson(j, Json::Form::queue);
    ASSERT_TRUE(text);
    EXPECT_EQ(Json::fromJson<GuestJob>(*text, Json::Form::queue), j);
}

}  // namespace
