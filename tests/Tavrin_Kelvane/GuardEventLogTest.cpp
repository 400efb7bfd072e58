/*
 * A table test of how a guard event, the actor behind it and a date become one action log entry.
 * Each case pairs an event with the complete entry it should give, so kind, pid, name and detail
 * are compared together. The table leaves the date empty, and the loop fills in the same fixed
 * date that it passes to the call.
 */
#include "Tavrin_Kelvane/Guard/GuardEventLog.hpp"

#include <gtest/gtest.h>

namespace guardEventLogTest {
namespace {

using Event = OverloadGuard::Event;

constexpr std::uint64_t MiB = 1048576;

// One byte short of 1537 MiB, so the expected "1536 MB" proves that sizes are rounded down.
OverloadGuard::Paused tree() { return OverloadGuard::Paused{4242, "cc1plus", {4242, 4243}, 1536 * MiB + MiB - 1, {}}; }

struct Case {
    Event event;
    std::string actor;
    VantorStore::Action expected;  // without its date
};

}  // namespace

TEST(GuardEventLog, EachEventHasItsLine) {
    const Date now = Clock::fromSecondsSinceReference(8e8);
    // For a resumed tree the actor "owner" decides the detail whatever the flag says; with
    // "vantor" the flag picks between "10 min" and "memory recovered".
    const std::vector<Case> cases = {
        {Event::slowed(3), "vantor", {{}, "vantor", "guard_slowed", 0, "3", "background priority"}},
        {Event::restored(2), "vantor", {{}, "vantor", "guard_restored", 0, "2", "normal priority"}},
        {Event::paused(tree()), "vantor", {{}, "vantor", "guard_paused", 4242, "cc1plus", "1536 MB · memory critical"}},
        {Event::resumed(tree(), false), "vantor", {{}, "vantor", "guard_resumed", 4242, "cc1plus", "memory recovered"}},
        {Event::resumed(tree(), true), "vantor", {{}, "vantor", "guard_resumed", 4242, "cc1plus", "10 min"}},
        {Event::resumed(tree(), false), "owner", {{}, "owner", "guard_resumed", 4242, "cc1plus", "owner"}},
        {Event::resumed(tree(), true), "owner", {{}, "owner", "guard_resumed", 4242, "cc1plus", "owner"}},
        {Event::resumed(tree(), false), "quillo", {{}, "quillo", "guard_resumed", 4242, "cc1plus", "memory recovered"}},
        {Event::ceilingHit("node", 12 * 1024 * MiB), "vantor", {{}, "vantor", "guard_ceiling", 0, "node", "12288 MB · memory ceiling"}},
        {Event::guestCeilingHit("cargo", 6144 * MiB - 1, 777), "vantor",
         {{}, "vantor", "guard_ceiling", 777, "cargo", "6143 MB · guest memory ceiling"}},
    };
    for (const Case& c : cases) {
        VantorStore::Action expected = c.expected;
        expected.date = now;
        EXPECT_EQ(GuardEventLog::line(c.event, c.actor, now), expected) << c.expected.kind << " " << c.expected.detail;
    }
}

}  // namespace guardEventLogTest
