/*
 * Checks how the text of a lid's state file is read as closed, open or unknown, and how several
 * lids under one proc folder give a single answer.
 */
#include "Platform/AcpiLid.hpp"

#include "Platform/Files.hpp"
#include "TestFolder.hpp"

#include <gtest/gtest.h>

namespace {

TEST(AcpiLidTest, StateLines) {
    // Spaces or a tab may follow "state:" and the newline may be missing, but the word must match
    // whole: "closedd" gives no value, not true.
    const std::pair<const char*, std::optional<bool>> cases[] = {
        {"state:      open\n", false}, {"state:      closed\n", true}, {"state:\tclosed", true},
        {"state:      unknown\n", std::nullopt}, {"", std::nullopt}, {"open\n", std::nullopt},
        {"status: closed\n", std::nullopt}, {"state: closedd\n", std::nullopt}};
    for (const auto& [text, closed] : cases) EXPECT_EQ(AcpiLid::parseClosed(text), closed) << text;
}

TEST(AcpiLidTest, AnyClosedLidCountsAndNoLidIsNothing) {
    TestFolder proc;
    auto lid = [&](const std::string& name, const std::string& state) {
        auto dir = proc.path() / "acpi/button/lid" / name;
        Files::createDirectories(dir);
        Files::writeAtomically(dir / "state", "state:      " + state + "\n");
    };
    // The folder is still empty here, without even acpi/button/lid.
    EXPECT_EQ(AcpiLid::closed(proc.path()), std::nullopt);
    lid("LID0", "garbled");
    EXPECT_EQ(AcpiLid::closed(proc.path()), std::nullopt);
    // Earlier lids stay in place, so this false is reached beside the garbled LID0.
    lid("LID1", "open");
    EXPECT_EQ(AcpiLid::closed(proc.path()), false);
    // One closed lid outweighs the open LID1.
    lid("LID2", "closed");
    EXPECT_EQ(AcpiLid::closed(proc.path()), true);
}

}  // namespace
