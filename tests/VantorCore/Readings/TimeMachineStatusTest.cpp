/*
 * Checks that the backup state is taken from the first line whose key is exactly Running, and that
 * the text can come from a program run for the purpose.
 */
#include "VantorCore/Readings/TimeMachineStatus.hpp"

#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace timeMachineStatusTest {
namespace {

TEST(TimeMachineStatus, TheFirstRunningLineDecides) {
    struct Case {
        const char* output;
        std::optional<bool> running;
    };
    // Indentation and a carriage return do not matter, but the key must match as a whole, so
    // NotRunning gives no answer.
    for (const Case& c : std::initializer_list<Case>{
             {"Backup session status:\n{\n    Running = 0;\n}\n", false},
             {"{\n    Running = 1;\n}\n", true},
             {"{\n\t  Running = 1;\n    Running = 0;\n}\n", true},
             {"Running = 0;\nRunning = 1;\n", false},
             {"\n\n  Running = 1;\r\n", true},
             {"NotRunning = 1;\n", std::nullopt},
             {"{\n    BackupPhase = Copying;\n}\n", std::nullopt},
             {"", std::nullopt}})
        EXPECT_EQ(TimeMachineStatus::parse(c.output), c.running) << c.output;
}

TEST(TimeMachineStatus, AsksTheProgramAndNoProgramMeansNoBackup) {
    TestFolder folder;
    const auto tmutil = folder / "tmutil";
    // The script fails unless its first argument is status, so a true result also proves the
    // argument. The temporary stream closes the file before it is run.
    std::ofstream(tmutil) << "#!/bin/sh\n[ \"$1\" = status ] || exit 9\necho '{'\necho '    Running = 1;'\necho '}'\n";
    std::filesystem::permissions(tmutil, std::filesystem::perms(0755));
    EXPECT_EQ(TimeMachineStatus::running(tmutil.string()), true);
    EXPECT_EQ(TimeMachineStatus::running(""), false);
    // A program that cannot be started leaves the state unknown, which differs from false.
    EXPECT_EQ(TimeMachineStatus::running((folder / "missing").string()), std::nullopt);
}

}  // namespace
}  // namespace timeMachineStatusTest
