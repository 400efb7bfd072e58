#include "Tavrin_Kelvane/PowerHistory/PowerHistoryView.hpp"

#include "Tavrin_Kelvane/ViewRender.hpp"
#include "Tavrin_Kelvane/PowerHistory/PowerChart.hpp"
#include "Tavrin_Kelvane/PowerHistory/PowerViewFixture.hpp"

#include <QLabel>
#include <QToolButton>

#include <gtest/gtest.h>

namespace powerHistoryViewTest {
namespace {

using namespace powerViewFixture;

const Date now = at("2026-03-10T13:00:00Z");  // a Tuesday, 14:00 in Berlin

bool holds(const QStringList& texts, const QString& part) {
    for (const QString& t : texts)
        if (t.contains(part)) return true;
    return false;
}

void loadAt(PowerHistoryView& view) {
    fix(view.model(), now);
    view.model().load();
}

TEST(PowerHistoryView, BeforeTheFirstLoadOnlyTheSpinnerShows) {
    PowerFolder folder;
    PowerHistoryView view(true);
    EXPECT_TRUE(view.spinner());
    EXPECT_FALSE(view.headline());
    EXPECT_FALSE(view.emptyText());
    EXPECT_FALSE(view.outagesCard());
    EXPECT_FALSE(view.details());
}

TEST(PowerHistoryView, APeriodWithoutReadingsShowsTheEmptyTextAndTheOutagesCardOnlyWithAUPS) {
    PowerFolder folder;
    for (const bool ups : {true, false}) {
        SCOPED_TRACE(ups);
        PowerHistoryView view(ups);
        loadAt(view);
        ASSERT_TRUE(view.emptyText());
        EXPECT_FALSE(view.spinner());
        EXPECT_FALSE(view.chart());
        EXPECT_FALSE(view.estimateLine());
        EXPECT_FALSE(view.details());
        EXPECT_EQ(view.outagesCard() != nullptr, ups);
        EXPECT_EQ(holds(view.texts(), "Питание не пропадало."), ups);
    }
}

TEST(PowerHistoryView, TodayRunsAndShowsHourlyWattHoursWithAnEstimate) {
    PowerFolder folder;
    folder.record(at("2026-03-10T05:00:00Z"), 6 * 3600, 40, 60);  // 06:00 to 12:00 in Berlin
    PowerHistoryView view(true);
    loadAt(view);
    ASSERT_TRUE(view.headline());
    EXPECT_EQ(view.headline()->text(), "360 Вт·ч");
    ASSERT_TRUE(view.chart());
    EXPECT_EQ(view.chart()->model().unit, "Вт·ч");
    EXPECT_EQ(view.chart()->model().marks.size(), 24u);
    EXPECT_TRUE(holds(view.texts(), "измерено 43 % прошедшего времени"));
    ASSERT_TRUE(view.estimateLine());
    EXPECT_EQ(view.estimateLine()->text(), "Если и остальное время так же: ≈ 1,44 кВт·ч за весь период (оценка).");
    EXPECT_FALSE(view.laterButton()->isEnabled());

    view.setDetailsOpen(true);
    EXPECT_TRUE(holds(view.texts(), "Что измеряется: Нагрузка ИБП, Сам Mac"));
    EXPECT_TRUE(holds(view.texts(), "Нагрузку ИБП и сам Mac не складывают: Mac уже входит в нагрузку ИБП."));

    view.stepBack();  // yesterday: over, nothing measured
    view.model().load();
    EXPECT_TRUE(view.laterButton()->isEnabled());
    EXPECT_TRUE(view.emptyText());
}

TEST(PowerHistoryView, AFinishedDayCoveredAlmostWholeShowsNoEstimate) {
    PowerFolder folder;
    folder.record(at("2026-03-08T23:00:00Z"), 86'400 - 3, 40);  // all of Monday in Berlin
    PowerHistoryView view(false);
    fix(view.model(), now);
    view.stepBack();
    view.model().load();
    ASSERT_TRUE(view.headline());
    EXPECT_TRUE(holds(view.texts(), "измерено 100 % времени периода"));
    EXPECT_FALSE(view.estimateLine());
    view.setDetailsOpen(true);
    EXPECT_FALSE(holds(view.texts(), "Нагрузку ИБП и сам Mac не складывают"));
    EXPECT_FALSE(view.outagesCard()) << "no UPS and no outage";
}

TEST(PowerHistoryView, LaterIsOffForTheCurrentWeekAndMonthAndWeeksShowDailyKilowattHours) {
    PowerFolder folder;
    folder.record(at("2026-03-10T05:00:00Z"), 3600, 40);
    PowerHistoryView view(false);
    fix(view.model(), now);
    for (const PowerPeriod::Kind kind : {PowerPeriod::Kind::week, PowerPeriod::Kind::month}) {
        view.chooseKind(kind);
        view.model().load();
        EXPECT_FALSE(view.laterButton()->isEnabled());
        ASSERT_TRUE(view.chart());
        EXPECT_EQ(view.chart()->model().unit, "кВт·ч");
        EXPECT_FALSE(view.chart()->model().weekly);
        view.stepBack();
        EXPECT_TRUE(view.laterButton()->isEnabled());
    }
    settle();
}

TEST(PowerHistoryView, RendersADayBehindAUPS) {
    PowerFolder folder;
    const Date demoNow = Clock::now();
    PowerHistory::writeDemo(folder.path(), demoNow, true);
    PowerHistoryModel::setRenderingScreenshots(true);
    renderView("power-history", 720, [&](QWidget& frame) {
        auto* view = new PowerHistoryView(true, &frame);
        view->setMinimumHeight(760);
        view->setDetailsOpen(true);
        return view;
    });
}

TEST(PowerHistoryView, RendersAWeekOfALaptop) {
    PowerFolder folder;
    PowerHistory::writeDemo(folder.path(), Clock::now(), false);
    PowerHistoryModel::setRenderingScreenshots(true);
    renderView("power-history-week", 720, [&](QWidget& frame) {
        auto* view = new PowerHistoryView(false, &frame);
        view->setMinimumHeight(640);
        PowerPeriod p = view->model().period();
        p.kind = PowerPeriod::Kind::week;
        view->model().setPeriod(p);
        view->model().load();
        return view;
    });
}

TEST(PowerHistoryView, RendersThreeWeeksWithTheirOutages) {
    PowerFolder folder;
    const Date demoNow = Clock::now();
    PowerHistory::writeDemo(folder.path(), demoNow, true);
    PowerHistoryModel::setRenderingScreenshots(true);
    renderView("power-history-outages", 720, [&](QWidget& frame) {
        auto* view = new PowerHistoryView(true, &frame);
        view->setMinimumHeight(700);
        view->setCustomRange(plus(demoNow, -20 * 86'400.0), demoNow);
        view->chooseKind(PowerPeriod::Kind::custom);
        view->model().load();
        EXPECT_EQ(view->model().summary()->outages.size(), 2u);
        EXPECT_EQ(view->chart()->model().rules.size(), 2u);
        EXPECT_EQ(view->chart()->model().unit, "кВт·ч");
        return view;
    });
}

}  // namespace
}  // namespace powerHistoryViewTest
