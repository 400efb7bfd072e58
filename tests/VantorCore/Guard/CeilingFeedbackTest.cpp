/*
 * Checks how OverloadGuard judges and records what becomes of a memory ceiling: which exits count
 * as its kills, what answers and exits change in the limited processes, and which sizes are
 * offered and read from the settings. The cases call OverloadGuard directly and start no
 * processes.
 */
#include "VantorCore/Guard/OverloadGuard.hpp"

#include "Platform/UserDefaults.hpp"
#include "TestFolder.hpp"

#include <gtest/gtest.h>

namespace ceilingFeedbackTest {

namespace {

TEST(CeilingFeedback, OnlyTheMemoryFlagWithoutAShortageCauseIsACeilingKill) {
    struct Case {
        std::int64_t detail;
        bool kill;
    };
    // The flag 0x20000 decides, and either shortage bit overrules it. Low bits such as 0x7 do not
    // matter, while -1 has every bit set, the shortage bits included, and so is no ceiling kill.
    for (const Case& c : {Case{0x20000, true}, Case{0x20000 | 0x40000000, false}, Case{0x20000 | 0x80000000LL, false},
                          Case{0x20000 | 0x7, true}, Case{0, false}, Case{0x40000000, false}, Case{-1, false}}) {
        EXPECT_EQ(OverloadGuard::isCeilingKill(c.detail), c.kill) << std::hex << c.detail;
    }
}

TEST(CeilingFeedback, AnswersAndExitsChangeOnlyLimitedProcesses) {
    OverloadGuard record;
    record.limited[40] = OverloadGuard::Limited{"node", 1, std::nullopt, std::nullopt, 8192, std::nullopt};
    const OverloadGuard before = record;

    // Pid 41 is not in limited, so neither call may add an entry for it.
    record.helperAnswered(41, true);
    record.exited(41, 0x20000);
    EXPECT_EQ(record, before);

    record.helperAnswered(40, false);
    EXPECT_EQ(record.limited.at(40).confirmed, false);
    record.helperAnswered(40, true);
    EXPECT_EQ(record.limited.at(40).confirmed, true);

    record.exited(40, 0x20000);
    EXPECT_EQ(record.limited.at(40).ceilingKill, true);
    // The latest exit replaces the earlier verdict, here true with false.
    record.exited(40, 0);
    EXPECT_EQ(record.limited.at(40).ceilingKill, false);
}

TEST(CeilingFeedback, ChoicesAddACurrentValueTheyDoNotOffer) {
    using Choices = std::vector<std::int64_t>;
    const Choices five{0, 4096, 6144, 8192, 12288};
    // The extra value goes in by size, 10000 between 8192 and 12288; values already offered and
    // negative ones add nothing.
    EXPECT_EQ(OverloadGuard::ceilingChoices(10000), (Choices{0, 4096, 6144, 8192, 10000, 12288}));
    EXPECT_EQ(OverloadGuard::ceilingChoices(20000), (Choices{0, 4096, 6144, 8192, 12288, 20000}));
    EXPECT_EQ(OverloadGuard::ceilingChoices(8192), five);
    EXPECT_EQ(OverloadGuard::ceilingChoices(0), five);
    EXPECT_EQ(OverloadGuard::ceilingChoices(-5), five);
}

TEST(CeilingFeedback, TheSettingIsAWholeNumberOrTwelveGigabytes) {
    TestFolder folder;
    auto defaults = UserDefaults::open("com.plorva.TavrinVantor", folder.path());
    ASSERT_TRUE(defaults);
    EXPECT_EQ(OverloadGuard::ceilingSetting(*defaults), 12288);
    defaults->set("overloadGuardCeilingMB", std::int64_t{6144});
    EXPECT_EQ(OverloadGuard::ceilingSetting(*defaults), 6144);
    defaults->set("overloadGuardCeilingMB", std::int64_t{0});
    // A stored 0 is a value of its own and does not fall back to the default.
    EXPECT_EQ(OverloadGuard::ceilingSetting(*defaults), 0);
    // Digits in a string, and below a floating-point 8192.0, are not taken as whole numbers; both
    // give 12288, which is 12 × 1024.
    defaults->set("overloadGuardCeilingMB", std::string("8192"));
    EXPECT_EQ(OverloadGuard::ceilingSetting(*defaults), 12288);
    defaults->set("overloadGuardCeilingMB", 8192.0);
    EXPECT_EQ(OverloadGuard::ceilingSetting(*defaults), 12288);
}

}  // namespace

}  // namespace ceilingFeedbackTest
