#include "Tavrin_Kelvane/Entry/LaunchFlags.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace launchFlagsTest {
namespace {

struct Row {
    const char* name;
    std::vector<std::string> arguments;
    std::string printed;
    std::optional<int> status;  // nothing: start-up goes on
};

std::ostream& operator<<(std::ostream& out, const Row& row) { return out << row.name; }

class LaunchFlagsTable : public ::testing::TestWithParam<Row> {};

TEST_P(LaunchFlagsTable, PrintsItsLinesAndEndsOrGoesOn) {
    const Row& row = GetParam();
    std::ostringstream out;
    EXPECT_EQ(LaunchFlags::handleBeforeStart(LaunchFlags::parse(row.arguments), out), row.status);
    EXPECT_EQ(out.str(), row.printed);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LaunchFlagsTable,
    ::testing::Values(
        Row{"none", {}, "", std::nullopt},
        Row{"render", {"--render", "out"}, "", std::nullopt},  // drawn by the caller instead of starting
        Row{"renderLast", {"--dark", "--render"}, "", std::nullopt},
        Row{"tryMain", {"--try-main"}, "", std::nullopt},  // run by the caller instead of the menu-bar scene
        Row{"addMac", {"--add-mac", "tavrin://pair"}, "", std::nullopt},
        Row{"addMacLast", {"--add-mac"}, "", std::nullopt},
        Row{"deferredInOrder", {"--attach-terminal", "s1", "--my-macs", "--new-terminal"}, "", std::nullopt},
        // Matching is exact and case-sensitive.
        Row{"caseMatters", {"--Try-Main", "--render=out"}, "", std::nullopt}),
    [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

// The helper flags act on this machine's service manager: the built program runs them
// with stand-ins first on PATH (tests/tavrin-kelvane/FanHelperFlagsTest.cpp).
TEST(LaunchFlags, TheHelperFlagsExcludeEachOtherAndEverythingAfterThemInTheirOrder) {
    LaunchFlags::Flags flags = LaunchFlags::parse({"--fan-helper-ping", "--fan-helper-register", "--try-main", "--new-terminal"});
    EXPECT_EQ(flags.helper, LaunchFlags::HelperFlag::registerHelper);
    EXPECT_FALSE(flags.tryMain);
    EXPECT_TRUE(flags.deferred.empty());
    EXPECT_EQ(LaunchFlags::parse({"--fan-helper-ping", "-x", "--fan-helper-reinstall"}).helper,
              LaunchFlags::HelperFlag::reinstall);
    EXPECT_EQ(LaunchFlags::parse({"--fan-helper-ping"}).helper, LaunchFlags::HelperFlag::ping);
}

TEST(LaunchFlags, AValueIsTheArgumentAfterTheFirstOccurrence) {
    LaunchFlags::Flags flags = LaunchFlags::parse({"--add-mac", "one", "--add-mac", "two", "--open-move"});
    ASSERT_EQ(flags.deferred.size(), 1u);
    EXPECT_EQ(flags.deferred[0].value, "one");
    EXPECT_TRUE(flags.openMove);
    EXPECT_FALSE(flags.tryMain);
    // A flag's value may itself look like a flag.
    EXPECT_EQ(LaunchFlags::parse({"--render", "--dark"}).render, "--dark");
}

// The link of --add-mac: its value, or standard input whole for "-" (it is trimmed where it
// is read as a link).
TEST(LaunchFlags, TheMacLinkComesFromItsValueOrStandardInput) {
    std::istringstream in(" tavrinvantor://pair?v=1 \n");
    EXPECT_EQ(LaunchFlags::addMacLink({"--add-mac", "-"}, in), " tavrinvantor://pair?v=1 \n");
    std::istringstream untouched("x");
    EXPECT_EQ(LaunchFlags::addMacLink({"--add-mac", "tavrinvantor://pair"}, untouched), "tavrinvantor://pair");
    EXPECT_EQ(LaunchFlags::addMacLink({"--new-terminal", std::nullopt}, untouched), std::nullopt);
    EXPECT_EQ(LaunchFlags::addMacLink({"--attach-terminal", "-"}, untouched), std::nullopt);
    EXPECT_EQ(untouched.tellg(), 0);  // only "-" reads standard input
}

}  // namespace
}  // namespace launchFlagsTest
