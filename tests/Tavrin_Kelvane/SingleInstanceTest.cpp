/*
 * Takes a lock on a file in a scratch folder and checks what a later attempt on the same path
 * gets, while the first holder lives and after it is gone. The attempts come from a child process
 * in one test and from the same process in the other, and the variant's alternative tells who won.
 */
#include "Tavrin_Kelvane/Entry/SingleInstance.hpp"

#include "ChildProcess.hpp"
#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <unistd.h>
#include <variant>

namespace singleInstanceTest {
namespace {

TEST(SingleInstance, ASecondCopyLearnsTheFirstOnesPidAndTheLockGoesWithTheFirst) {
    TestFolder dir;
    const auto file = dir / "tavrin-kelvane.lock";
    // Kept in an optional so that reset() can end the holder's life, and the lock with it, before
    // the test is over.
    std::optional<std::variant<SingleInstance, SingleInstance::Taken>> first = SingleInstance::take(file);
    ASSERT_TRUE(std::holds_alternative<SingleInstance>(*first));

    const pid_t parent = ::getpid();
    EXPECT_EQ(runInChild([&] {
                  auto second = SingleInstance::take(file);
                  if (!std::holds_alternative<SingleInstance::Taken>(second)) return 1;
                  // 1 means the lock was granted twice, 2 that the reported pid is not the
                  // parent's.
                  return std::get<SingleInstance::Taken>(second).holder == parent ? 0 : 2;
              }),
              0);
    EXPECT_EQ(SingleInstance::alreadyRunning({parent}),
              "Tavrin Kelvane is already running (pid " + std::to_string(parent) + ").");

    first.reset();
    EXPECT_EQ(runInChild([&] { return std::holds_alternative<SingleInstance>(SingleInstance::take(file)) ? 0 : 1; }), 0);
}

TEST(SingleInstance, AnUnreadablePidIsNotInvented) {
    TestFolder dir;
    const auto file = dir / "tavrin-kelvane.lock";
    auto first = SingleInstance::take(file);
    ASSERT_TRUE(std::holds_alternative<SingleInstance>(first));
    // Whatever the file says, the lock stays taken and only the holder is left empty. The 12 in
    // 12x must not pass for a pid.
    for (const char* text : {"", "12x\n", "-5\n"}) {
        // Rewritten in place, as the holder writes it, so the lock stays on the same file.
        FILE* f = std::fopen(file.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(text, f);
        std::fclose(f);
        auto second = SingleInstance::take(file);
        ASSERT_TRUE(std::holds_alternative<SingleInstance::Taken>(second)) << text;
        EXPECT_FALSE(std::get<SingleInstance::Taken>(second).holder) << text;
    }
    EXPECT_EQ(SingleInstance::alreadyRunning({}), "Tavrin Kelvane is already running.");
}

}  // namespace
}  // namespace singleInstanceTest
