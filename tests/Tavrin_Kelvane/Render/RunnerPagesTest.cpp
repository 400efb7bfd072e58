// The runner list in three states, the popover with the health section and the queue, the
// force-quit alert, the popover's pages, the private apps after the run's samples, the VPN
// section and the suggestion panel, drawn in the run's order.

#include "RenderFixture.hpp"

#include "Tavrin_Kelvane/RendersFolder.hpp"
#include "Tavrin_Kelvane/Render/Pages.hpp"
#include "Tavrin_Kelvane/Runners/RunnersSettingsView.hpp"
#include "Tavrin_Kelvane/VPN/VPNController.hpp"

#include <gtest/gtest.h>

namespace runnerPagesTest {
namespace {

using Render::Outcome;

// Copies a drawn page to the renders folder under a name that tells the appearance: "vpn.png" in
// dark becomes "render-vpn-dark.png". The page name must end in a dot and three letters, since the
// last four characters are cut off. The page must already be written, as copy_file throws when its
// source is missing.
void keep(const RenderFixture& f, const std::string& page, bool dark) {
    const std::string stem = page.substr(0, page.size() - 4);
    const std::filesystem::path kept =
        rendersFolder().toStdString() + "/render-" + stem + (dark ? "-dark" : "-light") + ".png";
    // Without overwrite_existing the copy would throw as soon as an earlier run had left a file of
    // the same name.
    std::filesystem::copy_file(f.file(page), kept, std::filesystem::copy_options::overwrite_existing);
}

// Gives nothing both when the key is absent and when its value is not a string, so a comparison
// with a text fails in either case instead of throwing from std::get.
std::optional<std::string> appSort(RenderFixture& f) {
    const std::optional<DefaultsValue> value = f.run->defaults().object("appSort");
    if (!value || !std::holds_alternative<std::string>(*value)) return std::nullopt;
    return std::get<std::string>(*value);
}

TEST(RunnerPages, EveryPageInTheRunsOrderAndWhatEachLeavesBehind) {
    for (const bool dark : {false, true}) {
        RenderFixture f(dark);
        Monitor& monitor = *f.monitor;
        // Stored before any page is drawn, so the last check can tell the owner's value from the
        // "impact" that the private apps page leaves.
        f.run->defaults().set("appSort", std::string("name"));
        // A snapshot without health counts as a default Health here and in the later comparison,
        // so the two agree whether or not health was there.
        const Health before = monitor.snapshot()->health.value_or(Health{});

        for (const char* page : {"settings-ai-runners-off.png", "settings-ai-runners.png"}) {
            EXPECT_EQ(Render::runnerPages(*f.run, page), Outcome::drawn) << page;
            // The flag is static and outlasts the view, so its value after a page is what the next
            // page starts from. The first two pages leave it on and the third must turn it off.
            EXPECT_TRUE(RunnersSettingsView::demo) << page;
        }
        EXPECT_EQ(Render::runnerPages(*f.run, "settings-ai-runners-none.png"), Outcome::drawn);
        EXPECT_FALSE(RunnersSettingsView::demo);

        // Only this page carries the health assessed with two hung processes, over the queue.
        EXPECT_EQ(Render::runnerPages(*f.run, "menu-health-queue.png"), Outcome::drawn);
        // The health and the queue shown in this picture must not stay in the monitor, or the
        // following pages would be drawn over them.
        EXPECT_EQ(monitor.snapshot()->health.value_or(Health{}), before);
        EXPECT_TRUE(monitor.jobQueue().empty());

        for (const char* page : {"force-quit.png", "menu-system.png", "menu-apps.png"}) {
            EXPECT_EQ(Render::runnerPages(*f.run, page), Outcome::drawn) << page;
        }
        const QImage alert = f.image("force-quit.png");
        EXPECT_GT(alert.width(), 200);
        EXPECT_GT(alert.height(), 80);

        // Counted right before the page, so the 20 added points are measured against whatever
        // history the earlier pages left.
        const std::size_t points = monitor.history().points.size();
        EXPECT_EQ(Render::runnerPages(*f.run, "menu-apps-private.png"), Outcome::drawn);
        EXPECT_EQ(monitor.history().points.size(), points + 20);
        EXPECT_DOUBLE_EQ(f.run->waited(), 20.0);
        EXPECT_EQ(appSort(f), "impact");
        // The expected trace is built from the snapshot as it stands after the page, because the
        // page's samples may have changed its time and level.
        EXPECT_EQ(monitor.trace(),
                  LoadTrace::demo(monitor.snapshot()->metrics.timestamp, monitor.snapshot()->assessment.level));

        EXPECT_EQ(Render::runnerPages(*f.run, "vpn.png"), Outcome::drawn);
        EXPECT_EQ(f.image("vpn.png").width(), 320);
        EXPECT_EQ(monitor.vpn().up().size(), 1u);
        EXPECT_EQ(monitor.vpn().drops().size(), 2u);

        EXPECT_EQ(Render::runnerPages(*f.run, "panel.png"), Outcome::drawn);
        // An assertion that ends the test, since the next line reads through the suggestion.
        ASSERT_TRUE(monitor.suggestion());
        EXPECT_EQ(monitor.suggestion()->source, "ai");

        for (const char* page : {"settings-ai-runners-off.png", "settings-ai-runners.png", "settings-ai-runners-none.png",
                                 "menu-health-queue.png", "force-quit.png", "menu-system.png", "menu-apps.png",
                                 "menu-apps-private.png", "vpn.png", "panel.png"}) {
            EXPECT_TRUE(f.run->wrote(page)) << page;
        }
        for (const char* page : {"settings-ai-runners.png", "menu-health-queue.png", "force-quit.png", "vpn.png"}) {
            keep(f, page, dark);
        }
        // A page of the catalogue, but not one of this builder's, so it is turned down rather than
        // drawn.
        EXPECT_EQ(Render::runnerPages(*f.run, "menu.png"), Outcome::notBuilt);

        // The staged sort order lasts across the pages and gives way to the stored one only here.
        f.run->finish();
        EXPECT_EQ(appSort(f), "name");
    }
}

}  // namespace
}  // namespace runnerPagesTest
