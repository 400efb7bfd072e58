#include "Tavrin_Kelvane/MenuBar/LinkButton.hpp"
#include "Tavrin_Kelvane/NetTrail/NetTrailKeeper.hpp"
#include "Tavrin_Kelvane/NetTrail/NetTrailPane.hpp"
#include "Tavrin_Kelvane/Options/CheckRow.hpp"
#include "ViewRender.hpp"

#include <QCheckBox>

#include <gtest/gtest.h>

namespace netTrailPaneTest {
namespace {

// A keeper with no collector to run, its log recorded.
NetTrailKeeper::Options quietKeeper(std::vector<std::string>& logged) {
    NetTrailKeeper::Options options;
    options.collector = [] { return std::optional<std::filesystem::path>(); };
    options.log = [&logged](const VantorStore::Action& action) { logged.push_back(action.kind); };
    return options;
}

TEST(NetTrailPane, TheSwitchesFollowTheKeepersSettingsFromWhereverTheyChange) {
    std::vector<std::string> logged;
    NetTrailKeeper keeper(quietKeeper(logged));
    QWidget frame;
    int opened = 0;
    NetTrailPane pane(keeper, [&] { ++opened; }, &frame);
    frame.show();
    EXPECT_FALSE(pane.trailSwitch()->isChecked());
    EXPECT_TRUE(pane.noticeSwitch()->isHidden());

    pane.trailSwitch()->box()->click();
    EXPECT_TRUE(keeper.settings().enabled);
    EXPECT_EQ(logged.back(), "nettrail_on");
    EXPECT_FALSE(pane.noticeSwitch()->isHidden());
    EXPECT_TRUE(pane.noticeSwitch()->isChecked());

    pane.noticeSwitch()->box()->click();
    EXPECT_FALSE(keeper.settings().notifyMac);
    EXPECT_FALSE(NetTrailSettings::load().notifyMac);
    keeper.setNotifyMac(true);  // as the trail window's menu does
    EXPECT_TRUE(pane.noticeSwitch()->isChecked());

    pane.trailSwitch()->box()->click();
    EXPECT_EQ(logged.back(), "nettrail_off");
    EXPECT_TRUE(pane.noticeSwitch()->isHidden());

    // Deleted with Mac notices off; on again: a fresh record's notices.
    keeper.setEnabled(true);
    keeper.setNotifyMac(false);
    keeper.deleteTrail();
    EXPECT_FALSE(pane.trailSwitch()->isChecked());
    pane.trailSwitch()->box()->click();
    EXPECT_TRUE(pane.noticeSwitch()->isChecked());

    pane.openLink()->click();
    EXPECT_EQ(opened, 1);
}

TEST(NetTrailPane, RendersOffAndOn) {
    std::vector<std::string> logged;
    NetTrailKeeper keeper(quietKeeper(logged));
    renderView("nettrail-pane-off", 420, [&](QWidget& frame) { return new NetTrailPane(keeper, {}, &frame); });
    keeper.setEnabled(true);
    renderView("nettrail-pane-on", 420, [&](QWidget& frame) { return new NetTrailPane(keeper, {}, &frame); });
}

}  // namespace
}  // namespace netTrailPaneTest
