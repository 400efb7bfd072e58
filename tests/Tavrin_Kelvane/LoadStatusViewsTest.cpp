/*
 * Checks the load views of a remote machine at two levels: the strip that `KelvaneTraceModel`
 * builds from recorded runs, then the slot and verdict widgets that show numbers and words. The
 * model tests compare plain values against one fixed `now`, so they don't depend on the wall
 * clock. The widget tests lay their views out in a frame, shown off screen or painted to an image,
 * and read back geometry, accessibility texts or pixels. Where a time of day is compared, a
 * `DefaultLocale` object is held for the scope, since the texts follow the default locale. The
 * last test writes pictures.
 */
#include "ViewRender.hpp"

#include "TavrinDesign/Renders.hpp"

#include "TavrinDesign/DesignTokens.hpp"
#include "TavrinDesign/Reading.hpp"
#include "TavrinDesign/SegmentBar.hpp"
#include "TavrinDesign/TextStyle.hpp"
#include "Tavrin_Kelvane/LoadStatus/KelvaneSlots.hpp"
#include "Tavrin_Kelvane/LoadStatus/KelvaneTrace.hpp"
#include "Tavrin_Kelvane/LoadStatus/KelvaneTraceModel.hpp"
#include "Tavrin_Kelvane/LoadStatus/KelvaneVerdict.hpp"
#include "Tavrin_Kelvane/LoadStatus/LaneWords.hpp"
#include "Tavrin_Kelvane/LoadStatus/TimeOfDay.hpp"
#include "Tavrin_Kelvane/LoadStatus/VerdictText.hpp"

#include <QAccessible>
#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace loadStatusViewsTest {
namespace {

using namespace TavrinDesign;

// The instant that the ages below count back from. Runs, window edges and expected marks share it,
// so exact equality of dates can be asserted.
const Date now = Clock::fromSecondsSince1970(1'800'000'000);

// A larger argument is an earlier time: `ago(1800)` is the left edge of a 30-minute window ending
// at `now`.
Date ago(double seconds) { return Clock::fromSecondsSince1970(1'800'000'000 - seconds); }

RemoteTrace traceOf(std::vector<RemoteTrace::Run> runs, std::vector<Date> jobStarts = {}) {
    RemoteTrace trace;
    trace.runs = std::move(runs);
    trace.jobStarts = std::move(jobStarts);
    return trace;
}

// Both ends are ages in seconds, so `fromAgo` has to be the larger one; `run(600, 0, "busy")`
// began ten minutes ago and lasts until `now`. The level is the raw word, which the model turns
// into a lane number. The remaining fields stay empty.
RemoteTrace::Run run(double fromAgo, double toAgo, const char* level) {
    return {ago(fromAgo), ago(toAgo), level, {}, {}, {}};
}

TEST(KelvaneTrace, SpanCaptions) {
    struct Case {
        double span;
        const char* caption;
    };
    // The minutes are rounded before the unit is chosen: 7140 s is 119 min and stays in minutes,
    // while 7170 s is 119.5 min, rounds to 120 and so reads as 2 hours. 9000 s is two and a half
    // hours and still reads as 2, and 89 s reads as one minute.
    for (const Case& c : {Case{1800, "−30 мин"}, Case{7140, "−119 мин"}, Case{7170, "−2 ч"}, Case{7200, "−2 ч"},
                          Case{9000, "−2 ч"}, Case{10800, "−3 ч"}, Case{89, "−1 мин"}, Case{0, "−0 мин"}}) {
        EXPECT_EQ(KelvaneTraceModel::spanCaption(c.span), QString::fromUtf8(c.caption)) << c.span;
    }
}

TEST(KelvaneTrace, WithoutRunsInTheWindowTheTraceIsStillFillingUp) {
    // Three ways of having nothing to draw: no trace at all, a trace without runs, and a trace
    // whose run ended 2000 s ago, before the window opens at 1800 s.
    for (const std::optional<RemoteTrace>& trace :
         {std::optional<RemoteTrace>(), std::optional<RemoteTrace>(RemoteTrace()),
          std::optional<RemoteTrace>(traceOf({run(4000, 2000, "busy")}, {ago(3000)}))}) {
        const TavrinTrace strip = KelvaneTraceModel::trace(trace, 1800, now, 56);
        EXPECT_TRUE(strip.steps.empty());
        EXPECT_EQ(strip.changeText, QStringLiteral("След копится"));
        // Captions, lanes and window bounds are expected in full even without steps. The 1800 s
        // span gives the 30 minutes in both the label and the left caption.
        EXPECT_EQ(strip.label, QStringLiteral("Нагрузка за 30 мин"));
        EXPECT_EQ(strip.spanText, QStringLiteral("−30 мин"));
        EXPECT_EQ(strip.nowText, QStringLiteral("сейчас"));
        EXPECT_EQ(strip.lanes, (std::vector<QString>{"норма", "занят", "перегружен", "критично"}));
        EXPECT_EQ(strip.from, ago(1800));
        EXPECT_EQ(strip.to, now);
        EXPECT_EQ(strip.freshFor, 90);
        EXPECT_TRUE(strip.showsCaption);
        EXPECT_EQ(strip.hue, TavrinTokens::accent(TavrinTokens::App::kelvane));
    }
}

TEST(KelvaneTrace, RunsAreCutToTheWindowAndTheChangeIsMarkedInsideIt) {
    TavrinDesignTest::DefaultLocale russian(TavrinDesignTest::russian());
    // The first run began before the window and ends inside it; an unknown word is lane 0.
    RemoteTrace trace = traceOf({run(2400, 1200, "ok"), run(1200, 900, "storm"), run(900, 600, "ok"), run(600, 0, "busy")},
                                {ago(700), ago(100)});
    // With an 1800 s window the first run, begun 2400 s ago, loses its first 600 s. The other
    // three lie wholly inside and keep their bounds.
    TavrinTrace strip = KelvaneTraceModel::trace(trace, 1800, now, 56);
    ASSERT_EQ(strip.steps.size(), 4u);
    EXPECT_EQ(strip.steps[0], (TraceStep{ago(1800), ago(1200), 0}));
    // "storm" falls to lane 0 like the "ok" runs on either side of it, yet the three stay separate
    // steps: neighbours on the same lane are not merged, hence four steps.
    EXPECT_EQ(strip.steps[1].lane, 0);
    EXPECT_EQ(strip.steps[3], (TraceStep{ago(600), now, 1}));
    EXPECT_EQ(strip.events, trace.jobStarts);
    // The mark stands where the last run begins, 600 s ago, as that is when the present level
    // started.
    EXPECT_EQ(strip.change, ago(600));
    // The expected time comes from the same helper the model's text is compared with, so this line
    // pins the wording; the format of the time is pinned in the test on locales further down.
    EXPECT_EQ(strip.changeText, QStringLiteral("Занят с ") + shortTimeOfDay(ago(600)));
    EXPECT_FALSE(strip.changeText->contains(QLatin1Char('.'))) << "the time of day without the date";

    // The present level began before the window: the text stays, the mark goes.
    trace.runs = {run(3000, 0, "critical")};
    strip = KelvaneTraceModel::trace(trace, 1800, now, 56);
    EXPECT_EQ(strip.change, std::nullopt);
    EXPECT_EQ(strip.changeText, QStringLiteral("Критично с ") + shortTimeOfDay(ago(3000)));
    // The step is cut to the window's edge at 1800 s, although the text above names the uncut
    // start 3000 s ago.
    EXPECT_EQ(strip.steps, (std::vector<TraceStep>{{ago(1800), now, 3}}));
}

// The time a level began reads as the locale's short time of day: hours and minutes,
// never seconds, also in the C locale whose own short form has them.
TEST(KelvaneTrace, TheChangeTimeIsTheLocalesShortTimeWithoutSeconds) {
    // The date is built in local time, so the expected 23:01 holds in whatever time zone the test
    // runs. The 8 seconds are there to show up as 23:01:08 if a format with seconds were used.
    const Date began = Clock::fromSecondsSince1970(
        static_cast<double>(QDateTime(QDate(2026, 12, 18), QTime(23, 1, 8)).toSecsSinceEpoch()));
    // Serves as the end of the run and as the present: ten minutes after the start, so the start
    // lies inside the 1800 s window.
    const Date later = Clock::fromSecondsSince1970(Clock::secondsSince1970(began) + 600);
    const RemoteTrace trace = traceOf({{began, later, "ok", {}, {}, {}}});
    const struct {
        const char* name;
        QLocale locale;
        const char* time;
    } locales[] = {
        {"en_US", TavrinDesignTest::english(), "11:01 PM"},
        {"ru_RU", TavrinDesignTest::russian(), "23:01"},
        {"he_IL", TavrinDesignTest::hebrew(), "23:01"},
        {"C", QLocale::c(), "23:01"},
    };
    for (const auto& l : locales) {
        SCOPED_TRACE(l.name);
        const TavrinDesignTest::DefaultLocale inLocale(l.locale);
        const QString time = QString::fromUtf8(l.time);
        EXPECT_EQ(shortTimeOfDay(began), time);
        // The words stay Russian in all four locales; just the time follows the locale.
        EXPECT_EQ(KelvaneTraceModel::trace(trace, 1800, later, 56).changeText, QStringLiteral("Нормально с ") + time);
        EXPECT_EQ(VerdictText::detail(std::nullopt, began), QStringLiteral("с ") + time);
    }
}

TEST(KelvaneSlots, CountsAreHeldWithinTheTotal) {
    struct Case {
        int free;
        int total;
        int shownFree;
        int shownTotal;
        int segments;
        int barWidth;
        double used;
    };
    // The total is raised to at least 1 and the free count is then held between 0 and that total:
    // -1 of 0 becomes 0 of 1, with one place used. The bar has two segments even for a total of 1.
    // Its width follows the total at 15 a place up to 120: 2 places give 30, 8 give 120, and 12
    // give 120 as well instead of 180.
    for (const Case& c : {Case{3, 2, 2, 2, 2, 30, 0}, Case{0, 1, 0, 1, 2, 15, 1}, Case{5, 12, 5, 12, 12, 120, 7},
                          Case{-1, 0, 0, 1, 2, 15, 1}, Case{1, -4, 1, 1, 2, 15, 0}, Case{2, 8, 2, 8, 8, 120, 6}}) {
        SCOPED_TRACE(testing::Message() << c.free << " of " << c.total);
        QWidget frame;
        auto* slots = new KelvaneSlots(c.free, c.total, TavrinTokens::Reading::s, &frame);
        EXPECT_EQ(slots->reading().value(), QString::number(c.shownFree));
        EXPECT_EQ(slots->reading().unit(), QStringLiteral("из %1").arg(c.shownTotal));
        EXPECT_EQ(slots->reading().size(), TavrinTokens::Reading::s);
        EXPECT_EQ(slots->bar().count(), c.segments);
        // The bar measures used places while the number shows free ones: 5 free of 12 is 7 on a
        // scale from 0 to 12.
        EXPECT_EQ(slots->bar().measure(), TavrinMeasure(c.used, {0, static_cast<double>(c.shownTotal)}));
        EXPECT_EQ(slots->bar().label(), QStringLiteral("Занято мест"));
        frame.setAttribute(Qt::WA_DontShowOnScreen);
        frame.show();
        // The bar's width is a result of layout, so the view is shown off screen and given its
        // preferred size before the width is read.
        slots->resize(slots->sizeHint());
        EXPECT_EQ(slots->bar().width(), c.barWidth);
    }
}

TEST(KelvaneSlots, OneAccessibleElementAndTheCaptionMovesUnderWhenNarrow) {
    QWidget frame;
    auto* slots = new KelvaneSlots(0, 2, TavrinTokens::Reading::s, &frame);
    frame.setAttribute(Qt::WA_DontShowOnScreen);
    frame.show();
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(slots);
    ASSERT_NE(element, nullptr);
    // The number, bar and caption offer no elements of their own; name and value are read from the
    // whole view.
    EXPECT_EQ(element->childCount(), 0);
    EXPECT_EQ(element->text(QAccessible::Name), QStringLiteral("Свободно для задач ИИ"));
    EXPECT_EQ(element->text(QAccessible::Value), QStringLiteral("0 из 2"));
    // The interface obtained before the change is asked again, so the value has to come from the
    // present counts and not from those given at construction.
    slots->setSlots(1, 3);
    EXPECT_EQ(element->text(QAccessible::Value), QStringLiteral("1 из 3"));

    // The unnamed lookup takes the first label found. Another QLabel placed ahead of the caption
    // in the view would make the positions below measure the wrong widget.
    const QLabel* caption = slots->findChild<QLabel*>();
    ASSERT_NE(caption, nullptr);
    const int wide = slots->sizeHint().width();
    EXPECT_TRUE(slots->captionBeside(wide));
    slots->resize(wide, slots->heightForWidth(wide));
    EXPECT_GT(caption->x(), slots->bar().geometry().right());
    // The minimum width is the narrow case: the caption no longer fits beside the bar, moves to
    // the left edge below the number, and the view needs more height than at its preferred width.
    const int narrow = slots->minimumSizeHint().width();
    EXPECT_FALSE(slots->captionBeside(narrow));
    slots->resize(narrow, slots->heightForWidth(narrow));
    EXPECT_EQ(caption->x(), 0);
    EXPECT_GT(caption->y(), slots->reading().geometry().bottom());
    EXPECT_GT(slots->heightForWidth(narrow), slots->heightForWidth(wide));
    // The bar sits level with the number: its middle a little above the number's baseline.
    const double baseline = slots->reading().y() + slots->reading().firstBaseline();
    EXPECT_NEAR(slots->bar().geometry().center().y(), baseline - 4, 1.5);
}

TEST(KelvaneVerdict, TitleAloneOrWithItsDetail) {
    TavrinDesignTest::DefaultLocale russian(TavrinDesignTest::russian());
    struct Case {
        int lane;
        std::optional<QString> cause;
        std::optional<Date> since;
        QString line;
    };
    // Lanes outside the range go to the nearest end: 7 reads as the last level and -1 as the
    // first. An empty cause counts as no cause. Two spaces part the title from its detail, and a
    // middle dot parts cause and time when both are there.
    for (const Case& c : {
             Case{0, std::nullopt, std::nullopt, "Нормально"},
             Case{1, "сборка", std::nullopt, "Занят  сборка"},
             Case{2, std::nullopt, ago(60), "Перегружен  с " + shortTimeOfDay(ago(60))},
             Case{7, "память", ago(60), "Критично  память · с " + shortTimeOfDay(ago(60))},
             Case{-1, QString(), std::nullopt, "Нормально"},
         }) {
        EXPECT_EQ(VerdictText::line(c.lane, VerdictText::detail(c.cause, c.since)), c.line) << c.lane;
    }
    QWidget frame;
    auto* verdict = new KelvaneVerdict(1, QStringLiteral("сборка"), std::nullopt, QFont(), &frame);
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(verdict);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->childCount(), 0);
    EXPECT_EQ(element->text(QAccessible::Name), QStringLiteral("Занят  сборка"));
    verdict->setVerdict(3, std::nullopt, std::nullopt);
    EXPECT_EQ(element->text(QAccessible::Name), QStringLiteral("Критично"));
}

// In either direction the symbol stands at the leading edge and the text right beside it,
// however wide the line is.
TEST(KelvaneVerdict, TheTextStandsBesideItsSymbolInEitherDirection) {
    TavrinDesignTest::DefaultLocale russian(TavrinDesignTest::russian());
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction == Qt::RightToLeft ? "right to left" : "left to right");
        QWidget frame;
        frame.setPalette(TavrinDesignTest::lightPalette());
        frame.setAutoFillBackground(true);
        frame.setLayoutDirection(direction);
        auto* verdict = new KelvaneVerdict(1, QStringLiteral("сборка"), std::nullopt, QFont(), &frame);
        // 700 is far wider than the text, so a layout that spread symbol and text across the line
        // would leave a large gap between them.
        verdict->setGeometry(0, 0, 700, verdict->heightForWidth(700));
        frame.resize(700, verdict->height());
        const QImage image = TavrinDesignTest::render(frame, frame.size());
        const QColor symbol = LaneWords::color(1).resolved(TavrinDesignTest::lightPalette());
        // The symbol is found by its lane colour with some tolerance, and the text below by its
        // darkness, so the light palette set on the frame matters to both searches.
        const auto mark = TavrinDesignTest::inkSpan(image, 0, image.height(), [&](QColor c) {
            return TavrinDesignTest::sameColour(c, symbol, 24);
        });
        const auto text = TavrinDesignTest::inkSpan(image, 0, image.height(), [](QColor c) { return c.lightness() < 120; });
        ASSERT_FALSE(mark.empty());
        ASSERT_FALSE(text.empty());
        // Measured between the facing edges: from right to left the symbol is on the right, so the
        // gap runs from the text's right edge to the symbol's left.
        const int gap = direction == Qt::RightToLeft ? mark.left - text.right : text.left - mark.right;
        EXPECT_GE(gap, 0);
        EXPECT_LE(gap, KelvaneVerdict::spacing + 6);
        if (direction == Qt::RightToLeft) EXPECT_GE(mark.right, 690);
        else EXPECT_LE(mark.left, 10);
    }
}

// build/tests/renders/kelvane-trace-…, kelvane-slots-…, kelvane-verdict-<light|dark>.png.
TEST(LoadStatusViews, Render) {
    TavrinDesignTest::DefaultLocale russian(TavrinDesignTest::russian());
    const RemoteTrace trace = traceOf(
        {run(2400, 1300, "ok"), run(1300, 700, "busy"), run(700, 400, "overloaded"), run(400, 0, "busy")},
        {ago(1500), ago(650), ago(120)});
    renderView(QStringLiteral("kelvane-trace"), 320,
               [&](QWidget& frame) { return new KelvaneTrace(trace, 1800, now, 56, &frame); });
    // The band at larger text sizes, overloaded now: its names whole.
    const QFont original = QApplication::font();
    // Differs from the trace above in its last run, which leaves "overloaded" as the present
    // level.
    const RemoteTrace overloaded = traceOf({run(2400, 1300, "ok"), run(1300, 400, "busy"), run(400, 0, "overloaded")});
    for (const double scale : {1.25, 1.5}) {
        QFont larger = original;
        larger.setPointSizeF(defaultFontPoints * scale);
        QApplication::setFont(larger);
        renderView(QStringLiteral("kelvane-trace-scale-%1").arg(int(scale * 100)), 320,
                   [&](QWidget& frame) { return new KelvaneTrace(overloaded, 1800, now, 56, &frame); });
    }
    // The application font is shared by the whole process. Without putting it back, the pictures
    // below and later tests would be laid out with the 1.5 scale.
    QApplication::setFont(original);
    renderView(QStringLiteral("kelvane-slots"), 320, [](QWidget& frame) {
        auto* column = new QWidget(&frame);
        auto* stack = new QVBoxLayout(column);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(12);
        stack->addWidget(new KelvaneSlots(0, 2, TavrinTokens::Reading::s));
        stack->addWidget(new KelvaneSlots(2, 2, TavrinTokens::Reading::s));
        stack->addWidget(new KelvaneSlots(3, 8, TavrinTokens::Reading::s));
        stack->addWidget(new KelvaneSlots(5, 12, TavrinTokens::Reading::l));
        return column;
    });
    // Rows for lanes 0 to 3; the last one uses the default font instead of the title font, so both
    // sizes appear in one picture.
    renderView(QStringLiteral("kelvane-verdict"), 320, [](QWidget& frame) {
        auto* column = new QWidget(&frame);
        auto* stack = new QVBoxLayout(column);
        stack->setContentsMargins(0, 0, 0, 0);
        const QFont title3 = fontOfStyle(QFont(), TextStyle::title3);
        stack->addWidget(new KelvaneVerdict(0, std::nullopt, std::nullopt, title3));
        stack->addWidget(new KelvaneVerdict(1, QStringLiteral("сборка занимает все ядра"), std::nullopt, title3));
        stack->addWidget(new KelvaneVerdict(2, QStringLiteral("мало памяти, активная запись в своп"), ago(600), title3));
        stack->addWidget(new KelvaneVerdict(3, QStringLiteral("перегрев"), ago(60), QFont()));
        return column;
    });
}

}  // namespace
}  // namespace loadStatusViewsTest
