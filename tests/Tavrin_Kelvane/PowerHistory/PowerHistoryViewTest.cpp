/*
 * Checks the whole history page: what it shows for empty, running and finished periods, how its
 * header arranges itself, where the custom period's popup stands, and how it renders. A test fixes
 * the model's clock, picks a period through the view, then calls load(), which fills the view at
 * once; steps and choices also start loads of their own, which settle() waits for. Layout tests
 * show the widgets without putting them on the screen, since sizes and visibility count only once
 * shown. The render tests write demonstration data first and check figures inside the callback
 * that builds the view.
 */
#include "Tavrin_Kelvane/PowerHistory/PowerHistoryView.hpp"

#include "Tavrin_Kelvane/ViewRender.hpp"
#include "Tavrin_Kelvane/PowerHistory/PowerChart.hpp"
#include "Tavrin_Kelvane/PowerHistory/PowerHistoryHeader.hpp"
#include "Tavrin_Kelvane/PowerHistory/PowerViewFixture.hpp"

#include <QDateTime>
#include <QFrame>
#include <QLabel>
#include <QToolButton>

#include <gtest/gtest.h>

namespace powerHistoryViewTest {
namespace {

using namespace powerViewFixture;

const Date now = at("2026-03-10T13:00:00Z");  // a Tuesday, 14:00 in Berlin

// Looks for a part of a line, so that a check does not depend on the wording around it or on the
// order of the texts.
bool holds(const QStringList& texts, const QString& part) {
    for (const QString& t : texts)
        if (t.contains(part)) return true;
    return false;
}

// The clock is fixed before the load, because the period to be read is cut around that moment.
void loadAt(PowerHistoryView& view) {
    fix(view.model(), now);
    view.model().load();
}

TEST(PowerHistoryView, BeforeTheFirstLoadOnlyTheSpinnerShows) {
    PowerFolder folder;
    // The view is built but not loaded. The accessors give null for parts that are not there,
    // which is how the tests below tell what is on the page.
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
        // An empty period still has an outage card behind a UPS, saying that power was not lost;
        // without a UPS the card itself is missing.
        EXPECT_EQ(view.outagesCard() != nullptr, ups);
        EXPECT_EQ(holds(view.texts(), "Питание не пропадало."), ups);
    }
}

TEST(PowerHistoryView, TodayRunsAndShowsHourlyWattHoursWithAnEstimate) {
    PowerFolder folder;
    // 40 W is the Mac's draw and 60 W the UPS load. The headline takes the UPS load, 60 W * 6 h =
    // 360 Wh, and does not add the Mac's 240 Wh. By 14:00 in Berlin 14 hours have passed, so 6 of
    // 14 gives 43 %. The estimate spreads the measured average over the full day: 60 W * 24 h =
    // 1.44 kWh.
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
    // Today is the current period, so there is nothing later to step to; one step back turns the
    // button on.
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
    // Midnight in Berlin is 23:00 UTC on the day before. Three missing seconds of 86'400 still
    // round to 100 %, and with so little left out there is no estimate to show.
    folder.record(at("2026-03-08T23:00:00Z"), 86'400 - 3, 40);  // all of Monday in Berlin
    PowerHistoryView view(false);
    fix(view.model(), now);
    // Steps to Monday before the load, so that the checks read the finished day and not today. The
    // share then refers to the period's time, not to the time passed so far.
    view.stepBack();
    view.model().load();
    ASSERT_TRUE(view.headline());
    EXPECT_TRUE(holds(view.texts(), "измерено 100 % времени периода"));
    EXPECT_FALSE(view.estimateLine());
    view.setDetailsOpen(true);
    // Just the Mac was measured, so the note on not adding two loads has no place here.
    EXPECT_FALSE(holds(view.texts(), "Нагрузку ИБП и сам Mac не складывают"));
    EXPECT_FALSE(view.outagesCard()) << "no UPS and no outage";
}

TEST(PowerHistoryView, LaterIsOffForTheCurrentWeekAndMonthAndWeeksShowDailyKilowattHours) {
    PowerFolder folder;
    folder.record(at("2026-03-10T05:00:00Z"), 3600, 40);
    PowerHistoryView view(false);
    fix(view.model(), now);
    for (const PowerPeriod::Kind kind : {PowerPeriod::Kind::week, PowerPeriod::Kind::month}) {
        // Choosing a kind returns to its current period: the week's turn ends one step back, yet
        // the month begins with the later button off.
        view.chooseKind(kind);
        view.model().load();
        EXPECT_FALSE(view.laterButton()->isEnabled());
        ASSERT_TRUE(view.chart());
        // One hour at 40 W is a mere 0.04 kWh, so the unit follows the kind of period and not the
        // size of the figure. The bars stand for days, not weeks.
        EXPECT_EQ(view.chart()->model().unit, "кВт·ч");
        EXPECT_FALSE(view.chart()->model().weekly);
        view.stepBack();
        EXPECT_TRUE(view.laterButton()->isEnabled());
    }
    // stepBack started loads that no check waited for; they have to end before the folder goes.
    settle();
}

// Where the header's parts stand inside it.
struct HeaderParts {
    QRect picker, navigation;
};
// Finds the picker as the parent of the button labelled "День", and the navigation as the parent
// of the later button. Both rectangles are in their parent's coordinates. If no button has that
// label the picker's rectangle is empty, so a change of the label shows up as failed positions.
HeaderParts partsOf(const PowerHistoryView& view) {
    const PowerHistoryHeader& header = *view.header();
    QWidget* picker = nullptr;
    for (QToolButton* b : header.findChildren<QToolButton*>())
        if (b->text() == QStringLiteral("День")) picker = b->parentWidget();
    return {picker ? picker->geometry() : QRect(), view.laterButton()->parentWidget()->geometry()};
}

// The header takes the first of its two arrangements that fits: one row, the picker at
// the leading edge and the navigation at the trailing one; else the navigation under
// the picker, both at the leading edge. Right to left mirrors both.
TEST(PowerHistoryView, TheHeaderStandsInOneRowWhereItFitsElseInTwo) {
    PowerFolder folder;
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction == Qt::LeftToRight ? "left to right" : "right to left");
        PowerHistoryView view(false);
        view.setLayoutDirection(direction);
        view.setAttribute(Qt::WA_DontShowOnScreen);
        fix(view.model(), now);
        view.chooseKind(PowerPeriod::Kind::week);
        view.show();
        PowerHistoryHeader& header = *view.header();
        // The width hint is that of the single row, so it marks the exact border: at this width
        // the header is wide, one pixel less and it breaks into two rows.
        const int wideWidth = header.sizeHint().width();
        const bool rtl = direction == Qt::RightToLeft;
        // The arrows step through time as the chart runs, left to right in either direction.
        const QWidget& steps = *view.laterButton()->parentWidget();
        EXPECT_EQ(steps.layoutDirection(), Qt::LeftToRight);
        EXPECT_EQ(view.laterButton()->arrowType(), Qt::RightArrow);

        // The header is resized by hand, apart from the page's layout, with the height it asks for
        // at that width.
        header.resize(wideWidth, header.heightForWidth(wideWidth));
        ASSERT_TRUE(header.wide());
        HeaderParts parts = partsOf(view);
        // QRect::right() is the last pixel inside, so a part that touches the right edge ends at
        // width - 1, not at width.
        EXPECT_EQ(rtl ? parts.picker.right() : parts.picker.left(), rtl ? wideWidth - 1 : 0);
        EXPECT_EQ(rtl ? parts.navigation.left() : parts.navigation.right(), rtl ? 0 : wideWidth - 1);
        // At least 32 pixels lie between the two parts, measured on whichever side they face each
        // other.
        EXPECT_GE(rtl ? parts.picker.left() - parts.navigation.right() : parts.navigation.left() - parts.picker.right(),
                  12 + 8 + 12);
        EXPECT_EQ(header.height(), std::max(parts.picker.height(), parts.navigation.height()));

        const int narrowWidth = wideWidth - 1;
        header.resize(narrowWidth, header.heightForWidth(narrowWidth));
        ASSERT_FALSE(header.wide());
        parts = partsOf(view);
        // bottom() + 1 is the first row under the picker, and 8 pixels of space follow it.
        EXPECT_EQ(parts.navigation.top(), parts.picker.bottom() + 1 + 8);
        EXPECT_EQ(rtl ? parts.picker.right() : parts.picker.left(), rtl ? narrowWidth - 1 : 0);
        // In two rows the navigation moves to the leading edge, under the picker, while in one row
        // it stood at the trailing edge.
        EXPECT_EQ(rtl ? parts.navigation.right() : parts.navigation.left(), rtl ? narrowWidth - 1 : 0);
        EXPECT_EQ(header.height(), parts.navigation.bottom() + 1);
        EXPECT_GT(header.heightForWidth(narrowWidth), header.heightForWidth(wideWidth));

        // Another title gives the navigation another width: the parts are placed again at once.
        view.chooseKind(PowerPeriod::Kind::month);
        const QWidget& navigation = *view.laterButton()->parentWidget();
        // No events are pumped after the new title, so this fails if the header waits for a later
        // layout pass.
        EXPECT_EQ(navigation.width(), navigation.sizeHint().width());
        // Whether the month's title fits in this width depends on the font, so the check compares
        // with the new hint instead of naming an arrangement.
        EXPECT_EQ(header.wide(), header.sizeHint().width() <= narrowWidth);
    }
    settle();
}

// Laid out in a window, the view picks the arrangement by the width it has.
TEST(PowerHistoryView, ANarrowViewPutsTheNavigationUnderThePicker) {
    PowerFolder folder;
    for (const auto& [width, wide] : {std::pair{720, true}, std::pair{400, false}}) {
        SCOPED_TRACE(width);
        QWidget frame;
        frame.setAttribute(Qt::WA_DontShowOnScreen);
        auto* view = new PowerHistoryView(false, &frame);
        fix(view->model(), now);
        view->chooseKind(PowerPeriod::Kind::week);
        view->model().load();
        // The frame has no layout of its own, so the view gets its size by hand; the header inside
        // is then placed by the view's own layout once events have run.
        view->setGeometry(0, 0, width, 600);
        frame.resize(width, 600);
        frame.show();
        pumpQueued();
        EXPECT_EQ(view->header()->wide(), wide);
        const HeaderParts parts = partsOf(*view);
        // Checks the positions as well as the wide() flag: the navigation starts below the picker
        // exactly when the header is narrow.
        EXPECT_EQ(parts.navigation.top() > parts.picker.bottom(), !wide);
        EXPECT_LE(view->header()->geometry().right(), view->width());
    }
    settle();
}

// The custom period's fields come in a framed popup under the range's button, inside the
// page: neither floating over it without a frame nor reaching over the scroll bar.
TEST(PowerHistoryView, TheCustomPeriodsFieldsComeInAFramedPopupInsideThePage) {
    PowerFolder folder;
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction == Qt::LeftToRight ? "left to right" : "right to left");
        QWidget frame;
        frame.setLayoutDirection(direction);
        frame.setAttribute(Qt::WA_DontShowOnScreen);
        auto* view = new PowerHistoryView(true, &frame);
        fix(view->model(), now);
        view->model().load();
        view->setGeometry(0, 0, 760, 600);
        frame.resize(760, 600);
        frame.show();
        pumpQueued();
        // Choosing the custom kind is what opens the popup. The view is already shown and laid out
        // by then, so the popup has a button to stand under.
        view->chooseKind(PowerPeriod::Kind::custom);
        QFrame* popup = nullptr;
        // The popup is a child of the view and yet a window of its own, so isWindow() sets it
        // apart from the frames drawn within the page.
        for (QFrame* f : view->findChildren<QFrame*>())
            if (f->isWindow() && f->isVisible()) popup = f;
        ASSERT_TRUE(popup);
        EXPECT_NE(popup->frameShape(), QFrame::NoFrame);
        EXPECT_TRUE(popup->autoFillBackground());
        // A window's geometry is in screen coordinates, so the header's rectangle is mapped to
        // them before the two are compared. The header stands for the page's width; just the left
        // and right edges are checked.
        const QRect page(view->header()->mapToGlobal(QPoint(0, 0)), view->header()->size());
        EXPECT_GE(popup->geometry().left(), page.left());
        EXPECT_LE(popup->geometry().right(), page.right());
        // Closed before the frame is destroyed and the next direction opens a popup of its own.
        popup->close();
        pumpQueued();
    }
    settle();
}

TEST(PowerHistoryView, RendersADayBehindAUPS) {
    PowerFolder folder;
    PowerHistory::writeDemo(folder.path(), demoMoment(), true);
    PowerHistoryModel::setRenderingScreenshots(true);
    renderView("power-history", 720, [&](QWidget& frame) {
        auto* view = new PowerHistoryView(true, &frame);
        // The same demonstration moment serves the written data and the model, so today's part of
        // the history lies where the view looks for it.
        atDemoMoment(view->model());
        view->setMinimumHeight(760);
        view->setDetailsOpen(true);
        return view;
    });
}

// In Russian, so the week starts on a Monday; at the section's width and narrow, where
// the header stands in two rows.
TEST(PowerHistoryView, RendersAWeekOfALaptop) {
    PowerFolder folder;
    PowerHistory::writeDemo(folder.path(), demoMoment(), false);
    PowerHistoryModel::setRenderingScreenshots(true);
    // Set before the views are built, because a model takes the week's first day from the default
    // locale when it is made.
    const TavrinDesignTest::DefaultLocale russian(TavrinDesignTest::russian());
    for (const auto& [name, width] : {std::pair{"power-history-week", 720}, std::pair{"power-history-week-narrow", 400}}) {
        renderView(name, width, [&](QWidget& frame) {
            auto* view = new PowerHistoryView(false, &frame);
            atDemoMoment(view->model());
            view->setMinimumHeight(640);
            PowerPeriod p = view->model().period();
            p.kind = PowerPeriod::Kind::week;
            // setPeriod alone would deliver its summary later, through the event loop; load()
            // fills it now, so that the checks below can read it.
            view->model().setPeriod(p);
            view->model().load();
            // The laptop runs at the moment drawn: today has its bar.
            EXPECT_TRUE(view->model().today() && view->model().today()->main()) << "the demo laptop is off at the moment drawn";
            const Date from = view->model().summary()->from;
            // Reads the start of the week in the system's time zone, the one in which QDateTime
            // gives its date.
            EXPECT_EQ(QDateTime::fromSecsSinceEpoch(static_cast<qint64>(Clock::secondsSince1970(from))).date().dayOfWeek(),
                      Qt::Monday);
            EXPECT_EQ(view->chart()->model().from, from);
            return view;
        });
    }
}

TEST(PowerHistoryView, RendersThreeWeeksWithTheirOutages) {
    PowerFolder folder;
    // Taken once, so that the data, the range's end and its start 20 days earlier rest on the same
    // moment.
    const Date demoNow = demoMoment();
    PowerHistory::writeDemo(folder.path(), demoNow, true);
    PowerHistoryModel::setRenderingScreenshots(true);
    renderView("power-history-outages", 720, [&](QWidget& frame) {
        auto* view = new PowerHistoryView(true, &frame);
        atDemoMoment(view->model());
        view->setMinimumHeight(700);
        // From 20 days ago until now touches 21 calendar days, the three weeks. The dates are set
        // before the custom kind is chosen, so that the choice finds them in place.
        view->setCustomRange(plus(demoNow, -20 * 86'400.0), demoNow);
        view->chooseKind(PowerPeriod::Kind::custom);
        view->model().load();
        EXPECT_EQ(view->model().summary()->outages.size(), 2u);
        // The chart draws one rule for each outage, so both counts have to agree.
        EXPECT_EQ(view->chart()->model().rules.size(), 2u);
        EXPECT_EQ(view->chart()->model().unit, "кВт·ч");
        return view;
    });
}

}  // namespace
}  // namespace powerHistoryViewTest
