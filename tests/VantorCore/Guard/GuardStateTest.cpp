/*
 * Checks the guard's texts and value types without running a timeline: the advice for agents, its
 * survival through a save and load, the questions a Step answers about itself, event comparison
 * and the fixed settings. The advice cases each change a fresh guard and compare the full text, so
 * a change of wording has to be made here too. The advice is built from the ceiling, the slowing
 * flag, the number of demoted pids and the paused trees.
 */
#include "VantorCore/Guard/GuardStep.hpp"

#include "TestFolder.hpp"

#include <gtest/gtest.h>

namespace guardStateTest {

namespace {

// 12288 MB divided by 1024 gives the 12. The text is shared because the advice read back from disk
// must match it as well.
const std::string ceiling12 =
    "Every process started by AI has a memory ceiling of 12 GB set by the owner in Tavrin Kelvane: the kernel ends a "
    "process over it (killed, SIGKILL); keep jobs smaller or ask the owner to raise it.";

// The constant time makes two trees built from the same arguments equal, so a comparison of
// resumed events below differs in the flag alone.
OverloadGuard::Paused tree(std::int32_t root, std::string name, std::uint64_t bytes) {
    const Date since = Clock::fromSecondsSinceReference(1000);
    return OverloadGuard::Paused{root, std::move(name), {root, root + 1}, bytes, since};
}

TEST(GuardState, AgentAdviceTexts) {
    struct Case {
        const char* what;
        // A plain function pointer accepts lambdas without captures, so whatever they use, such as
        // tree, has to live outside the test body.
        void (*change)(OverloadGuard&);
        std::optional<std::string> advice;
    };
    // Sizes are rounded down: 500 MB reads as 0 GB, and 3221225472 + 1048575 bytes, one byte short
    // of 3073 MB, reads as 3072 MB.
    const Case cases[] = {
        {"fresh", [](OverloadGuard&) {}, std::nullopt},
        {"only the owner's ceiling", [](OverloadGuard& g) { g.ceilingMB = 12288; }, ceiling12},
        {"a ceiling under 1 GB", [](OverloadGuard& g) { g.ceilingMB = 500; },
         "Every process started by AI has a memory ceiling of 0 GB set by the owner in Tavrin Kelvane: the kernel ends a "
         "process over it (killed, SIGKILL); keep jobs smaller or ask the owner to raise it."},
        {"ceiling and slowing",
         [](OverloadGuard& g) {
             g.ceilingMB = 8192;
             g.slowing = true;
             // Three pids give the "3 now" in the text.
             g.demoted = {10, 11, 12};
         },
         "Every process started by AI has a memory ceiling of 8 GB set by the owner in Tavrin Kelvane: the kernel ends a "
         "process over it (killed, SIGKILL); keep jobs smaller or ask the owner to raise it; Tavrin Kelvane runs AI "
         "processes at background priority while the Mac is overloaded (3 now). Start nothing heavy."},
        {"one paused tree",
         [](OverloadGuard& g) { g.paused = {tree(4242, "node", 3221225472ULL + 1048575)}; },
         "Paused node (pid 4242 and its children, 3072 MB) until memory recovers, at most 10 min. Start nothing heavy. "
         "A paused command is not hung: it continues by itself."},
        {"slowing with nothing demoted and two paused trees",
         [](OverloadGuard& g) {
             g.slowing = true;
             // The trees are told in list order, 300 before 200, not sorted by pid or size.
             g.paused = {tree(300, "cargo", 1073741824ULL), tree(200, "iPhone 15", 2147483648ULL)};
         },
         "Tavrin Kelvane runs AI processes at background priority while the Mac is overloaded (0 now); paused cargo "
         "(pid 300 and its children, 1024 MB) until memory recovers, at most 10 min; paused iPhone 15 (pid 200 and "
         "its children, 2048 MB) until memory recovers, at most 10 min. Start nothing heavy. A paused command is not "
         "hung: it continues by itself."},
        {"limited processes and a guest ceiling only",
         [](OverloadGuard& g) {
             // Neither a guest ceiling nor a limited process is announced, and a demoted pid is
             // not mentioned unless slowing is set.
             g.guestCeilingMB = 6144;
             g.limited[7] = OverloadGuard::Limited{"node", 1, true, {}, 6144, 3};
             g.demoted = {7};
         },
         std::nullopt},
    };
    for (const Case& c : cases) {
        OverloadGuard g;
        c.change(g);
        EXPECT_EQ(g.agentAdvice(), c.advice) << c.what;
        // A ceiling by itself is not acting: the ceiling-only cases have advice, yet isActing must
        // be false for them.
        EXPECT_EQ(g.isActing(), g.slowing || !g.paused.empty()) << c.what;
    }
}

TEST(GuardState, AdviceReadBackFromTheFileIsTheSame) {
    TestFolder folder;
    OverloadGuard g;
    g.ceilingMB = 12288;
    g.save(folder.path());
    std::optional<OverloadGuard> read = OverloadGuard::load(folder.path());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->agentAdvice(), ceiling12);
}

TEST(GuardState, StepEmptinessAndHelperNeedLookAtTheirOwnLists) {
    OverloadGuard::Step step;
    EXPECT_TRUE(step.isEmpty());
    EXPECT_FALSE(step.touchesHelper());

    // Events, limits and a ceiling leave the step empty, because isEmpty is about demote, restore,
    // pause and resume. A caller that looked at isEmpty alone would miss the helper's work, so
    // touchesHelper has to be asked separately.
    step.events = {OverloadGuard::Event::restored(0)};
    step.limit = {5};
    step.ceilingMB = 4096;
    EXPECT_TRUE(step.isEmpty());
    EXPECT_TRUE(step.touchesHelper());

    // Pointers to members fill one list at a time, which shows that each of them counts on its
    // own.
    for (auto list : {&OverloadGuard::Step::demote, &OverloadGuard::Step::restore, &OverloadGuard::Step::pause,
                      &OverloadGuard::Step::resume}) {
        OverloadGuard::Step acting;
        (acting.*list).push_back(9);
        EXPECT_FALSE(acting.isEmpty());
        EXPECT_FALSE(acting.touchesHelper());
    }
    for (auto list : {&OverloadGuard::Step::unlimit, &OverloadGuard::Step::guestLimit}) {
        OverloadGuard::Step helper;
        (helper.*list).push_back(9);
        EXPECT_TRUE(helper.touchesHelper());
    }
}

TEST(GuardState, EventsCompareByCaseAndPayload) {
    using Event = OverloadGuard::Event;
    EXPECT_EQ(Event::slowed(2), Event::slowed(2));
    EXPECT_NE(Event::slowed(2), Event::restored(2));
    EXPECT_NE(Event::resumed(tree(5, "a", 1), true), Event::resumed(tree(5, "a", 1), false));
    EXPECT_NE(Event::guestCeilingHit("a", 1, 3), Event::guestCeilingHit("a", 1, 4));
    // The cast yields nothing for another case, so this has to hold before the next line reads
    // through the result.
    ASSERT_TRUE(Event::ceilingHit("node", 7).as<Event::CeilingHit>());
    EXPECT_EQ(Event::ceilingHit("node", 7).as<Event::CeilingHit>()->bytes, 7u);
    EXPECT_FALSE(Event::ceilingHit("node", 7).as<Event::Slowed>());
}

TEST(GuardState, CeilingChoicesAndDefaults) {
    EXPECT_EQ(OverloadGuard::ceilingChoices(), (std::vector<std::int64_t>{0, 4096, 6144, 8192, 12288}));
    EXPECT_EQ(OverloadGuard::defaultCeilingMB, 12288);
    // In seconds: the "at most 10 min" of the advice texts above.
    EXPECT_EQ(OverloadGuard::longestPause, 600.0);
    EXPECT_EQ(OverloadGuard::enabledKey, "overloadGuard");
    EXPECT_EQ(OverloadGuard::ceilingKey, "overloadGuardCeilingMB");
    EXPECT_EQ(OverloadGuard::simulatorsKey, "overloadGuardSimulators");
}

}  // namespace

}  // namespace guardStateTest
