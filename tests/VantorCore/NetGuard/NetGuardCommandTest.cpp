/*
 * Checks the commands given to the internet guard and the files they and its status travel in. A
 * command is first tested against the current status, which may refuse it, and then turns one
 * configuration into the next. On disk, send leaves the command in a folder and take claims it
 * once, removing it whatever it holds. Status read back from the same folder counts only while it
 * is recent and the guard is on.
 */
#include "VantorCore/NetGuard/NetGuardFiles.hpp"

#include "Platform/Files.hpp"
#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace netGuardCommandTest {
namespace {

using Action = NetGuardCommand::Action;
using Refusal = NetGuardCommand::Refusal;

// The fixed "now" of these tests. The JSON texts below carry the same 800000000, so a refused one
// is never refused for its age.
const Date ten = Clock::fromSecondsSinceReference(800000000);

// The date is left as the type sets it, so a test that writes this status to disk must set one
// first.
NetGuardStatus onWith(std::vector<NetGuardLinkStatus> links) {
    NetGuardStatus s;
    s.enabled = true;
    s.links = std::move(links);
    return s;
}

// The id fills the first three fields of the service, so a lookup by any of them finds the same
// link.
NetGuardLinkStatus link(const std::string& id, bool enabled, NetGuardHealth health) {
    return NetGuardLinkStatus{NetGuardService{id, id, id, true, false}, enabled, false, health, std::nullopt};
}

// The checks run in a fixed order: guard off, then minutes, then unknown link, then link not
// working. Pinning "a" for 45 minutes is refused for the time although "a" works.
TEST(NetGuardCommand, RefusalsInTheirOrder) {
    NetGuardStatus on = onWith({link("a", true, NetGuardHealth::ok), link("b", false, NetGuardHealth::ok),
                                link("c", true, NetGuardHealth::suspect)});
    NetGuardStatus off = on;
    off.enabled = false;
    struct Case {
        NetGuardCommand command;
        const NetGuardStatus* status;
        std::optional<Refusal> refusal;
    };
    // Of the lengths tried, 15 and 60 minutes pass while 30, 45 and none at all do not. Link "b"
    // exists but is disabled, and is refused as unknown just like "zz".
    const Case cases[] = {
        {{Action::resume, {}, {}, ten}, &off, Refusal::off},
        {{Action::resume, {}, {}, ten}, &on, std::nullopt},
        {{Action::unpin, {}, {}, ten}, &on, std::nullopt},
        {{Action::pause, {}, 30, ten}, &on, Refusal::time},
        {{Action::pause, {}, {}, ten}, &on, Refusal::time},
        {{Action::pause, {}, 15, ten}, &on, std::nullopt},
        {{Action::pause, {}, 60, ten}, &on, std::nullopt},
        {{Action::pin, "a", 45, ten}, &on, Refusal::time},
        {{Action::pin, {}, 15, ten}, &on, Refusal::unknown},
        {{Action::pin, "zz", 15, ten}, &on, Refusal::unknown},
        {{Action::pin, "b", 15, ten}, &on, Refusal::unknown},
        {{Action::pin, "c", 15, ten}, &on, Refusal::notWorking},
        {{Action::pin, "a", 60, ten}, &on, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.command.refusal(*c.status), c.refusal)
            << rawValue(c.command.action) << " " << c.command.service.value_or("-") << " " << c.command.minutes.value_or(0);
    }
}

TEST(NetGuardCommand, AppliedPausesAndPinsCancelEachOtherFromTheCommandsDate) {
    NetGuardConfig pinned;
    pinned.enabled = true;
    pinned.pinned = "a";
    pinned.pinnedUntil = ten;
    // The end is counted from the date in the command, here one hour after it, and the pin goes
    // together with its end date.
    NetGuardConfig pause = NetGuardCommand{Action::pause, {}, 60, ten}.applied(pinned);
    EXPECT_TRUE(pause.paused);
    EXPECT_EQ(pause.pausedUntil, ten + std::chrono::hours(1));
    EXPECT_FALSE(pause.pinned);
    EXPECT_FALSE(pause.pinnedUntil);

    // Pause and pin commands cancel each other, so having both at once is set up by hand. It shows
    // that resume ends only the pause and unpin only the pin.
    NetGuardConfig pausedAndPinned = pinned;
    pausedAndPinned.paused = true;
    pausedAndPinned.pausedUntil = ten;
    NetGuardConfig resumed = NetGuardCommand{Action::resume, {}, {}, ten}.applied(pausedAndPinned);
    EXPECT_FALSE(resumed.paused);
    EXPECT_FALSE(resumed.pausedUntil);
    EXPECT_EQ(resumed.pinned, "a");
    NetGuardConfig unpinned = NetGuardCommand{Action::unpin, {}, {}, ten}.applied(pausedAndPinned);
    EXPECT_TRUE(unpinned.paused);
    EXPECT_FALSE(unpinned.pinned);

    // Starts from the paused result above, so the new pin has a pause to lift.
    NetGuardConfig pin = NetGuardCommand{Action::pin, "b", 15, ten}.applied(pause);
    EXPECT_FALSE(pin.paused);
    EXPECT_EQ(pin.pinned, "b");
    EXPECT_EQ(pin.pinnedUntil, ten + std::chrono::minutes(15));
}

TEST(NetGuardFiles, TakeClaimsOnlyFreshReadableCommandsAndAlwaysClearsTheMailbox) {
    TestFolder dir;
    const std::filesystem::path command = dir / NetGuardFiles::commandName;
    struct Case {
        const char* name;
        std::optional<std::string> text;  // written as is; none: sent for the date below
        double secondsFromNow;
        bool taken;
    };
    // The limit is strict: a command 29.9 seconds old is taken, one exactly 30 seconds old is not.
    // One dated slightly ahead is accepted too, which allows for clocks that differ a little.
    const Case cases[] = {
        {"29 seconds ahead", std::nullopt, 29, true},
        {"29.9 seconds old", std::nullopt, -29.9, true},
        {"30 seconds old", std::nullopt, -30, false},
        {"unknown action", R"({"action":"reboot","date":800000000})", 0, false},
        {"no date", R"({"action":"resume"})", 0, false},
        {"not JSON", "pause please", 0, false},
    };
    for (const Case& c : cases) {
        if (c.text) {
            std::ofstream(command) << *c.text;
        } else {
            // Going through milliseconds keeps the fraction; a cast to whole seconds would turn
            // -29.9 into -29 and move the row away from the limit.
            ASSERT_TRUE(NetGuardFiles::send({Action::pause, {}, 15, ten + std::chrono::milliseconds(static_cast<int>(c.secondsFromNow * 1000))}, dir.path()));
        }
        std::optional<NetGuardCommand> taken = NetGuardFiles::take(dir.path(), ten);
        EXPECT_EQ(taken.has_value(), c.taken) << c.name;
        // Both the command and its claimed copy must be gone even after a refusal, or a bad
        // command would be met again at the next take.
        EXPECT_FALSE(Files::exists(command)) << c.name;
        EXPECT_FALSE(Files::exists(NetGuardFiles::claimedFile(dir.path()))) << c.name;
    }

    // The last of two sends wins; a leftover claim alone gives nothing and goes.
    NetGuardFiles::send({Action::pause, {}, 15, ten}, dir.path());
    NetGuardFiles::send({Action::resume, {}, {}, ten}, dir.path());
    EXPECT_EQ(NetGuardFiles::take(dir.path(), ten)->action, Action::resume);
    // A claimed file with no command beside it is what an interrupted take would leave. It must
    // not be carried out later, only removed.
    std::ofstream(NetGuardFiles::claimedFile(dir.path())) << "{}";
    EXPECT_FALSE(NetGuardFiles::take(dir.path(), ten));
    EXPECT_FALSE(Files::exists(NetGuardFiles::claimedFile(dir.path())));
    // A missing folder is reported as a failure to send.
    EXPECT_FALSE(NetGuardFiles::send({Action::resume, {}, {}, ten}, dir / "missing"));
}

TEST(NetGuardFiles, ACommandFileIsReadUpTo64KiB) {
    TestFolder dir;
    std::string padded = R"({"action":"resume","date":800000000,"note":")";
    // The 2 leaves room for the closing quote and brace, so the text comes out at exactly the
    // largest size allowed. The extra "note" key does not stop the command from being read.
    padded += std::string(NetGuardFiles::largestCommand - padded.size() - 2, 'x') + "\"}";
    ASSERT_EQ(padded.size(), NetGuardFiles::largestCommand);
    std::ofstream(dir / NetGuardFiles::commandName) << padded;
    EXPECT_TRUE(NetGuardFiles::take(dir.path(), ten));
    // A trailing space is valid JSON, so size alone is the reason this one is refused.
    std::ofstream(dir / NetGuardFiles::commandName) << padded << " ";
    EXPECT_FALSE(NetGuardFiles::take(dir.path(), ten));
    EXPECT_FALSE(Files::exists(NetGuardFiles::claimedFile(dir.path())));
}

TEST(NetGuardFiles, StatusIsUsedOnlyWhileOnAndFresh) {
    TestFolder dir;
    EXPECT_FALSE(NetGuardFiles::status(dir.path(), ten));
    NetGuardStatus status = onWith({link("a", true, NetGuardHealth::ok)});
    // A positive age lies in the past, a negative one in the future. Both limits are strict: 59
    // seconds either way is used, 60 is not.
    for (auto [age, used] : {std::pair{59.0, true}, std::pair{60.0, false}, std::pair{-60.0, false}, std::pair{-59.0, true}}) {
        status.date = ten - std::chrono::seconds(static_cast<int>(age));
        std::ofstream(dir / NetGuardFiles::statusName) << *Json::toJson(status, Json::Form::reference);
        EXPECT_EQ(NetGuardFiles::status(dir.path(), ten).has_value(), used) << age;
    }
    status.date = ten;
    // The date is fresh again, which leaves the switched-off guard as the only reason to get
    // nothing.
    status.enabled = false;
    std::ofstream(dir / NetGuardFiles::statusName) << *Json::toJson(status, Json::Form::reference);
    EXPECT_FALSE(NetGuardFiles::status(dir.path(), ten));

    // No history file and one whose entry cannot be read both give an empty list, so callers need
    // not tell the two apart.
    EXPECT_TRUE(NetGuardFiles::history(dir.path()).empty());
    std::ofstream(dir / NetGuardFiles::historyName) << "[{\"event\":{\"kind\":\"back\"}}]";
    EXPECT_TRUE(NetGuardFiles::history(dir.path()).empty());
}

}  // namespace
}  // namespace netGuardCommandTest
