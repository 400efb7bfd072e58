#include "VantorCore/Readings/SmartctlAnswer.hpp"

#include "SmartctlFake.hpp"
#include "TestFolder.hpp"

#include <gtest/gtest.h>

namespace smartctlAnswerTest {
namespace {

using Table = std::vector<std::pair<int, std::uint64_t>>;
using SmartctlAnswers::Verdict;

TEST(SmartctlAnswer, WhatAnAnswerMeans) {
    // The last raw value needs more than 32 bits, so a truncated one would be noticed.
    const Table table{{5, 3}, {197, 0}, {198, 0}, {199, 0x0001'0000'0005}};
    struct Case {
        const char* what;
        SmartctlAnswer answer;
        Verdict verdict;
        std::optional<bool> passed;
        std::size_t entries;
    };
    const std::vector<Case> cases{
        {"a full reading", {SmartctlFake::json(0, true, table), std::nullopt}, Verdict::reading, true, 4},
        {"the disk's own complaints still read", {SmartctlFake::json(8 | 32, false, table), std::nullopt},
         Verdict::reading, false, 4},
        {"the process status wins over the JSON's", {SmartctlFake::json(0, true, table), 2}, Verdict::none, {}, 0},
        {"a failed status without table", {SmartctlFake::json(0, false, std::nullopt), std::nullopt}, Verdict::reading,
         false, 0},
        {"asleep or not opened", {SmartctlFake::json(2, std::nullopt, std::nullopt), std::nullopt}, Verdict::none, {}, 0},
        {"a command failed", {SmartctlFake::json(4, true, table), std::nullopt}, Verdict::none, {}, 0},
        {"unknown bridge", {SmartctlFake::json(1, std::nullopt, std::nullopt), std::nullopt}, Verdict::noSMART, {}, 0},
        {"a clean run with nothing to read", {SmartctlFake::json(0, std::nullopt, std::nullopt), std::nullopt},
         Verdict::noSMART, {}, 0},
        {"a passed status alone", {SmartctlFake::json(0, true, std::nullopt), std::nullopt}, Verdict::noSMART, true, 0},
        {"not JSON", {"Segmentation fault", 0}, Verdict::none, {}, 0},
        {"no exit status anywhere", {R"({"smart_status":{"passed":true}})", std::nullopt}, Verdict::none, {}, 0},
    };
    for (const Case& c : cases) {
        // Statuses 1, 2 and 4 stop a reading, even with a full table in the case of 4, whereas 8
        // and 32 together still give one. A passed flag without a table is noSMART, but a failed
        // flag alone is worth reporting as a reading.
        SmartctlAnswers::Meaning m = SmartctlAnswers::meaning(c.answer);
        EXPECT_EQ(m.verdict, c.verdict) << c.what;
        // With no verdict the flag and table are not compared, so their expected values in those
        // cases are fillers.
        if (m.verdict == Verdict::none) continue;
        EXPECT_EQ(m.passed, c.passed) << c.what;
        EXPECT_EQ(m.table ? m.table->size() : 0u, c.entries) << c.what;
    }
    const auto m = SmartctlAnswers::meaning({SmartctlFake::json(0, true, table), std::nullopt});
    ASSERT_TRUE(m.table);
    EXPECT_EQ((*m.table)[3], (HDDHealth::ATAAttribute{199, 50, 100, 100, 0x0001'0000'0005}));
}

TEST(SmartctlAnswer, EntriesWithoutAnIdOrRawValueAreLeftOut) {
    const std::string text = R"({"smartctl":{"exit_status":0},"ata_smart_attributes":{"table":[
        {"id":0,"raw":{"value":1}},{"id":300,"raw":{"value":1}},{"id":5},{"id":"5","raw":{"value":1}},
        {"id":197,"raw":{"value":-1}},{"id":198,"raw":{"value":281474976710657}}]}})";
    // Dropped are ids 0 and 300, an id given as text, a missing raw value and a negative one. The
    // survivor's raw value is 2 to the power 48 plus 1, whose low 48 bits are 1.
    SmartctlAnswers::Meaning m = SmartctlAnswers::meaning({text, std::nullopt});
    ASSERT_TRUE(m.table);
    ASSERT_EQ(m.table->size(), 1u);
    EXPECT_EQ(m.table->front().id, 198);
    EXPECT_EQ(m.table->front().raw, 1u);  // 48 bits kept
}

TEST(SmartctlAnswer, RunsTheProgramWithItsArgumentsAndNothingButLcAll) {
    TestFolder folder;
    SmartctlFake fake{folder / "bin"};
    fake.write();
    // The JSON says 0 while the process exits with 64, so the next checks show which status is
    // kept.
    fake.answer("sdb", SmartctlFake::json(0, true, Table{{5, 0}}), 64);
    std::optional<SmartctlAnswer> answer = SmartctlAnswers::run(fake.program().string(), "sdb", 10);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->exitStatus, 64);
    EXPECT_EQ(SmartctlAnswers::meaning(*answer).verdict, Verdict::reading);
    EXPECT_EQ(fake.calls(), std::vector<std::string>{"--json -i -H -A -n standby /dev/sdb"});
    EXPECT_NE(fake.environment().find("LC_ALL=C"), std::string::npos);
    // HOME would show up if the test's own environment were passed on.
    EXPECT_EQ(fake.environment().find("HOME="), std::string::npos);
    // A program that cannot be started gives no answer at all, as does an empty path.
    EXPECT_FALSE(SmartctlAnswers::run((folder / "missing").string(), "sdb", 10));
    EXPECT_FALSE(SmartctlAnswers::run("", "sdb", 10));
}

}  // namespace
}  // namespace smartctlAnswerTest
