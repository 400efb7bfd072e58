// The trace strip drawn: palette colours of its live bar and step line in light and
// dark, mirroring, the caption row's two layouts and its one accessible element.

#include "PixelProbe.hpp"

#include "TavrinDesign/DesignTokens.hpp"
#include "TavrinDesign/Palette.hpp"
#include "TavrinDesign/TextStyle.hpp"
#include "TavrinDesign/TraceStripView.hpp"

#include <QAccessible>
#include <QApplication>
#include <QFontMetricsF>

#include <gtest/gtest.h>

namespace TavrinDesign {
namespace traceStripViewTest {
namespace {

using TavrinDesignTest::nameOf;
using TavrinDesignTest::pixelIs;
using TavrinDesignTest::render;
namespace Palette = TavrinTokens::Palette;

// A fixed start, so the trace and its pictures do not depend on the clock.
const TracePoint t0 = TracePoint{} + std::chrono::seconds(1'800'000'000);
TracePoint at(int seconds) { return t0 + std::chrono::seconds(seconds); }

const AdaptiveColor hue = TavrinTokens::accent(TavrinTokens::App::kelvane);

// Four lanes of 20 pt over 100 seconds; lane centres at y = 70, 50, 30, 10.
TavrinTrace sampleTrace() {
    TavrinTrace trace;
    trace.lanes = {"Low", "Normal", "High", "Critical"};
    // The steps touch, and the last ends exactly at the window's end. So lane 2 is the current
    // lane and the data is fresh, which the tests below rely on or change on purpose.
    trace.steps = {{at(0), at(40), 0}, {at(40), at(70), 1}, {at(70), at(100), 2}};
    // The second event lies 50 seconds after the window's end and must be left out of the visible
    // ones.
    trace.events = {at(20), at(150)};
    trace.change = at(70);
    trace.changeText = "High for 30 s";
    trace.from = at(0);
    trace.to = at(100);
    trace.spanText = "100 s";
    trace.nowText = "now";
    trace.label = "Load";
    trace.hue = hue;
    trace.height = 80;
    // Without the caption the view is just the strip, 80 high, so pixel rows match the lane
    // centres given above.
    trace.showsCaption = false;
    trace.freshFor = 6;
    return trace;
}

TEST(TraceStripView, LiveBarAndStepLineInLightAndDark) {
    TavrinTraceView view(sampleTrace());
    for (const auto appearance : {Appearance::light, Appearance::dark}) {
        SCOPED_TRACE(nameOf(appearance));
        const QImage image =
            render(view, appearance, QSize(400, 80));
        // The live bar: 3 pt wide at the strip's end, in the current lane (2, centre 30).
        for (int x : {397, 398, 399}) EXPECT_TRUE(pixelIs(image, x, 30, Palette::amber.resolved(appearance)));
        // The step line, 2.5 pt wide, in lane 0 (centre y 70) before the first change.
        EXPECT_TRUE(pixelIs(image, 150, 69, hue.resolved(appearance)));
        EXPECT_TRUE(pixelIs(image, 150, 70, hue.resolved(appearance)));
    }
}

TEST(TraceStripView, ThePlotMirrorsButNotTheBandsOrTheLabels) {
    TavrinTraceView view(sampleTrace());
    view.setLayoutDirection(Qt::RightToLeft);
    const QImage image = render(view, Appearance::light, QSize(400, 80));
    const QColor amber = Palette::amber.resolved(Appearance::light);
    for (int x : {0, 1, 2}) EXPECT_TRUE(pixelIs(image, x, 30, amber));  // the live bar at the left edge
    // The place where the bar stands when reading left to right must now be free of it.
    EXPECT_FALSE(pixelIs(image, 398, 30, amber));
    // Column 250 is the mirror image of 399 − 250 = 149, which lies in the first step.
    EXPECT_TRUE(pixelIs(image, 250, 70, hue.resolved(Appearance::light)));  // early steps on the right side

    // Without steps: no live bar and no line.
    TavrinTrace quiet = sampleTrace();
    quiet.steps.clear();
    TavrinTraceView empty(quiet);
    const QImage plain = render(empty, Appearance::light, QSize(400, 80));
    // Looked for at the centre of lane 2, where the bar was, and of lane 0, where a bar falling
    // back to the lowest lane would stand.
    EXPECT_FALSE(pixelIs(plain, 398, 30, amber));
    EXPECT_FALSE(pixelIs(plain, 398, 70, amber));
}

TEST(TraceStripView, StaleDataHasNoLiveBar) {
    TavrinTrace trace = sampleTrace();
    trace.steps.back().end = at(93);  // 7 s before `to`, fresh for 6
    TavrinTraceView view(trace);
    const QImage image = render(view, Appearance::light, QSize(400, 80));
    EXPECT_FALSE(pixelIs(image, 398, 30, Palette::amber.resolved(Appearance::light)));
    trace.steps.back().end = at(94);  // exactly freshFor before `to`: live
    // The same view is used again, so this also checks that a new trace replaces the old one in
    // the picture.
    view.setTrace(trace);
    EXPECT_TRUE(pixelIs(render(view, Appearance::light, QSize(400, 80)), 398, 30, Palette::amber.resolved(Appearance::light)));
}

TEST(TraceStripView, CaptionRowTakesTwoLinesWhenOneDoesNotFit) {
    TavrinTrace trace = sampleTrace();
    trace.showsCaption = true;
    TavrinTraceView view(trace);
    EXPECT_EQ(view.captionLayout(600), TraceCaptionLayout::oneLine);
    EXPECT_EQ(view.captionLayout(60), TraceCaptionLayout::twoLines);
    EXPECT_GT(view.heightForWidth(60), view.heightForWidth(600));
    // More than the strip's 80 plus 4, so the caption row itself takes space below or above the
    // strip.
    EXPECT_GT(view.heightForWidth(600), 84);
    trace.showsCaption = false;
    view.setTrace(trace);
    EXPECT_EQ(view.heightForWidth(600), 80);

    // The three widths and the two gaps between them make 30 + 40 + 20 + 2 × 5 = 100, which just
    // fits; one more is too many. Without the middle text only one gap is left, and 30 + 20 + 5 =
    // 55 fits exactly.
    EXPECT_EQ(traceCaptionLayout(100, 30, 40, 20, 5), TraceCaptionLayout::oneLine);
    EXPECT_EQ(traceCaptionLayout(100, 30, 41, 20, 5), TraceCaptionLayout::twoLines);
    EXPECT_EQ(traceCaptionLayout(55, 30, std::nullopt, 20, 5), TraceCaptionLayout::oneLine);
}

TEST(TraceStripView, OneAccessibleElement) {
    TavrinTraceView view(sampleTrace());
    // The interface is fetched once and read again after each new trace, so its value must follow
    // the view's present state. QAccessible owns it, so it is not deleted here.
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->text(QAccessible::Name), "Load");
    // The current lane's name comes first, then the change text. Below, either part falls away
    // together with its comma when there is nothing to say.
    EXPECT_EQ(element->text(QAccessible::Value), "High, High for 30 s");
    EXPECT_EQ(element->childCount(), 0);

    TavrinTrace trace = sampleTrace();
    trace.steps.clear();
    view.setTrace(trace);
    EXPECT_EQ(element->text(QAccessible::Value), "High for 30 s");
    trace.changeText.reset();
    view.setTrace(trace);
    EXPECT_EQ(element->text(QAccessible::Value), "");
    trace.steps = {{at(0), at(100), 9}};  // clamped to the top lane
    view.setTrace(trace);
    EXPECT_EQ(element->text(QAccessible::Value), "Critical");
}

TEST(TraceStripView, WordSizeFollowsTheTextSize) {
    const QFont original = QApplication::font();
    QFont larger = original;
    larger.setPointSizeF(20);
    QApplication::setFont(larger);
    TavrinTraceView view(sampleTrace());
    // The word size is 1.1 times the application's text size: 20 gives 22, and 10 gives 11 further
    // down.
    EXPECT_NEAR(view.trace().wordSize, 22, 1e-9);
    larger.setPointSizeF(10);
    QApplication::setFont(larger);
    // Delivers what the font change has queued before the existing view is asked again. The view
    // above needed no such turn, as it was made after the change.
    QCoreApplication::sendPostedEvents();
    EXPECT_NEAR(view.trace().wordSize, 11, 1e-9);
    // The application font is shared by the whole process, so later tests would otherwise run at
    // the changed size.
    QApplication::setFont(original);
}

// The load band's names, whichever lane is current, in the menu's strip and the window's,
// at every text size the desktop offers up to one and a half: each is drawn whole.
TEST(TraceStripView, TheLaneNamesFitAtEveryTextScaleUpToOneAndAHalf) {
    const QFont original = QApplication::font();
    const std::vector<QString> names = {QStringLiteral("норма"), QStringLiteral("занят"), QStringLiteral("перегружен"),
                                        QStringLiteral("критично")};
    const struct {
        int width;
        double height;
    } strips[] = {{320, 56}, {300, 150}, {800, 150}};
    for (const double scale : {1.0, 1.25, 1.5}) {
        QFont scaled = original;
        scaled.setPointSizeF(defaultFontPoints * scale);
        QApplication::setFont(scaled);
        for (const auto& strip : strips) {
            for (int current = 0; current < 4; ++current) {
                SCOPED_TRACE(testing::Message() << "scale " << scale << ", " << strip.width << " x " << strip.height
                                                << ", lane " << current);
                TavrinTrace trace = sampleTrace();
                trace.lanes = names;
                // A single step across the whole window makes the loop's lane the current one.
                trace.steps = {{at(0), at(100), current}};
                trace.height = strip.height;
                TavrinTraceView view(trace);
                // The view is never shown, so it is given its size by hand before the label boxes
                // are read.
                view.resize(strip.width, int(strip.height));
                const std::vector<TavrinTraceView::LaneLabel> labels = view.laneLabels();
                ASSERT_EQ(labels.size(), names.size());
                for (std::size_t i = 0; i < names.size(); ++i) {
                    // Equal text means the name was not shortened; the width check then measures
                    // it in the label's own font, which need not be the application's.
                    EXPECT_EQ(labels[i].shown, names[i]);
                    EXPECT_LE(QFontMetricsF(labels[i].font).horizontalAdvance(names[i]), labels[i].box.width());
                }
            }
        }
    }
    QApplication::setFont(original);
}

TEST(TraceStrip, EventsInsideTheWindowOnly) {
    const auto trace = sampleTrace();
    EXPECT_EQ(trace.visibleEvents(), std::vector<TracePoint>{at(20)});
    // The last step is in lane 2 and ends at the window's end, so its age is 0, within the 6
    // seconds allowed.
    EXPECT_EQ(trace.currentLane(), 2);
    EXPECT_TRUE(trace.isFresh());
}

}  // namespace
}  // namespace TavrinDesign

}  // namespace traceStripViewTest
