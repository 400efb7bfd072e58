/*
 * Checks that NetTrailPane mirrors the keeper's settings in both directions: a click on a switch
 * changes and saves them, and a change made on the keeper moves the switch. The keepers here are
 * given no collector program, so switching on changes settings and the log without starting a
 * process. The remaining tests check the pane's structure and render it with the trail off and on.
 */
#include "Tavrin_Kelvane/MenuBar/LinkButton.hpp"
#include "Tavrin_Kelvane/NetTrail/NetTrailKeeper.hpp"
#include "Tavrin_Kelvane/NetTrail/NetTrailPane.hpp"
#include "Tavrin_Kelvane/Options/CheckRow.hpp"
#include "Tavrin_Kelvane/Settings/SettingsGroup.hpp"
#include "Tavrin_Kelvane/Settings/SettingsToggle.hpp"
#include "ViewRender.hpp"
#include "WidgetsOfKind.hpp"

#include <QCheckBox>
#include <QLabel>

#include <gtest/gtest.h>

namespace netTrailPaneTest {
namespace {

// A keeper with no collector to run, its log recorded.
NetTrailKeeper::Options quietKeeper(std::vector<std::string>& logged) {
    // The log callback keeps a reference to `logged`, so the vector has to outlive the keeper; the
    // tests declare it first.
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
    // isVisibleTo() asks whether the switch would show along with the pane, so the answer depends
    // on the pane's own hiding and not on the window's state.
    EXPECT_FALSE(pane.noticeSwitch()->isVisibleTo(&pane));

    pane.trailSwitch()->box()->click();
    EXPECT_TRUE(keeper.settings().enabled);
    EXPECT_EQ(logged.back(), "nettrail_on");
    EXPECT_TRUE(pane.noticeSwitch()->isVisibleTo(&pane));
    EXPECT_TRUE(pane.noticeSwitch()->isChecked());

    pane.noticeSwitch()->box()->click();
    EXPECT_FALSE(keeper.settings().notifyMac);
    // Loaded afresh from disk, so the click is known to have been saved and not just kept in
    // memory.
    EXPECT_FALSE(NetTrailSettings::load().notifyMac);
    keeper.setNotifyMac(true);  // as the trail window's menu does
    EXPECT_TRUE(pane.noticeSwitch()->isChecked());

    pane.trailSwitch()->box()->click();
    EXPECT_EQ(logged.back(), "nettrail_off");
    EXPECT_FALSE(pane.noticeSwitch()->isVisibleTo(&pane));

    // Deleted with Mac notices off; on again: a fresh record's notices.
    keeper.setEnabled(true);
    keeper.setNotifyMac(false);
    // Deleting drops the stored choice about notices, so the notice switch is checked again when
    // the trail is next switched on.
    keeper.deleteTrail();
    EXPECT_FALSE(pane.trailSwitch()->isChecked());
    pane.trailSwitch()->box()->click();
    EXPECT_TRUE(pane.noticeSwitch()->isChecked());

    pane.openLink()->click();
    EXPECT_EQ(opened, 1);
}

TEST(NetTrailPane, IsASettingsBoxTitledWithItsSwitchesAsSettingsToggles) {
    std::vector<std::string> logged;
    NetTrailKeeper keeper(quietKeeper(logged));
    keeper.setEnabled(true);
    NetTrailPane pane(keeper, {});
    const std::vector<SettingsGroup*> groups = widgetsOfKind<SettingsGroup>(pane);
    // Asserted before the elements are indexed; an empty list would otherwise be read out of
    // range.
    ASSERT_EQ(groups.size(), 1u);
    ASSERT_TRUE(groups[0]->title());
    EXPECT_EQ(groups[0]->title()->text(), "Сетевой след");
    const std::vector<SettingsToggle*> toggles = widgetsOfKind<SettingsToggle>(pane);
    ASSERT_EQ(toggles.size(), 2u);
    EXPECT_EQ(toggles[0]->check(), pane.trailSwitch());
    ASSERT_TRUE(toggles[0]->why());
    EXPECT_EQ(toggles[0]->why()->text(), "Только наблюдение. Сводки остаются на этом Mac 30 дней; уведомление — о "
                                         "новом владельце сети.");
    EXPECT_EQ(toggles[1]->check(), pane.noticeSwitch());
    EXPECT_FALSE(toggles[1]->why());
    // The setting is saved on disk, so it is switched off again to keep it from reaching the next
    // test.
    keeper.setEnabled(false);
}

TEST(NetTrailPane, RendersOffAndOn) {
    std::vector<std::string> logged;
    NetTrailKeeper keeper(quietKeeper(logged));
    // The empty callback stands for opening the trail window; nothing is clicked here.
    renderView("nettrail-pane-off", 420, [&](QWidget& frame) { return new NetTrailPane(keeper, {}, &frame); });
    keeper.setEnabled(true);
    renderView("nettrail-pane-on", 420, [&](QWidget& frame) { return new NetTrailPane(keeper, {}, &frame); });
}

}  // namespace
}  // namespace netTrailPaneTest
