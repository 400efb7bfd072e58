// The owner's switch of the assistant link in the monitor run by its driver, in a home of
// the test's own with a stand-in `claude` first on PATH: it links the tool beside the
// program and logs the owner's "connect" with the report.

#include "ClaudeHome.hpp"
#include "MonitorDriver.hpp"

#include "VantorCore/Store/ActionLog.hpp"

#include <gtest/gtest.h>

namespace driverAssistantLinkTest {
namespace {

namespace fs = std::filesystem;
using monitorDriver::Driver;

TEST(DriverAssistantLink, ASwitchConnectsWithTheToolBesideTheProgram) {
    const claudeHome::Home h;
    claudeHome::fakeClaude(h.tools);
    Driver driver(false, {{"HOME", h.home.string()}, {"PATH", h.tools.string() + ":/usr/bin:/bin"}});
    ASSERT_TRUE(driver.started());
    EXPECT_EQ(driver.send("link"), R"({"connected":true})");
    EXPECT_EQ(driver.send("quit"), "ok");
    EXPECT_EQ(driver.finish(), 0);

    const fs::path tool = (fs::path(MONITOR_DRIVER).parent_path() / "../tavvan/tavvan").lexically_normal();
    const std::string link = h.link();
    EXPECT_EQ(fs::read_symlink(link), tool);
    std::vector<VantorStore::Action> connects;
    for (const VantorStore::Action& action : VantorStore::recentActions(200))
        if (action.kind == "connect") connects.push_back(action);
    ASSERT_EQ(connects.size(), 1u);
    EXPECT_EQ(connects[0].actor, "owner");
    EXPECT_EQ(connects[0].name, "Claude");
    EXPECT_EQ(connects[0].pid, 0);
    EXPECT_EQ(connects[0].detail, "CLI: " + link + " → " + tool.string() +
                                      "; Claude Code: MCP server tavrin-vantor added (user scope); Claude Code: hooks "
                                      "added to " + h.settings().string());
    EXPECT_EQ(claudeHome::claudeLog(h.tools), claudeHome::removalLogged() + claudeHome::addingLogged(link));
}

}  // namespace
}  // namespace driverAssistantLinkTest
