/*
 * Builds small widgets and checks them from three sides: the pixels they paint, their geometry
 * after layout, and what they tell assistive technology. The pixel tests draw a widget into an
 * image and look at where and how it differs from the background; the geometry tests show the
 * frame without a visible window first, so that the layouts have run. Views made with new belong
 * to a parent widget, which deletes them. The last test asserts nothing itself and draws sample
 * views through renderView.
 */
#include "ViewRender.hpp"

#include "TavrinDesign/DesignTokens.hpp"
#include "TavrinDesign/Reading.hpp"
#include "TavrinDesign/SegmentBar.hpp"
#include "TavrinDesign/StatusColors.hpp"
#include "Tavrin_Kelvane/SmallViews/ResourceBar.hpp"
#include "Tavrin_Kelvane/SmallViews/ResourceBarLabel.hpp"
#include "Tavrin_Kelvane/SmallViews/Section.hpp"
#include "Tavrin_Kelvane/SmallViews/Tag.hpp"
#include "TavrinDesign/Renders.hpp"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QImage>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <optional>

namespace smallViewsTest {
namespace {

using namespace TavrinDesign;

TavrinMeasure percent(double value) { return TavrinMeasure(value, {0, 100}, QStringLiteral("%")); }

// The box around every pixel that differs from the corner's colour, right of `fromX`.
QRect inkBox(const QImage& image, int fromX) {
    // The top right pixel stands for the background, so a view measured here must leave that
    // corner unpainted.
    const QRgb ground = image.pixel(image.width() - 1, 0);
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = fromX; x < image.width(); ++x) {
            // Uniting with an empty QRect gives the other rectangle, so the first differing pixel
            // starts the box and an image without ink returns an empty one. Pixels at (3, 4) and
            // (7, 2) give x 3 to 7 and y 2 to 4, a width of 5.
            if (image.pixel(x, y) != ground) box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

// The label column alone, drawn with a short title on a plain window.
QImage labelImage(std::optional<bool> disclosure, Qt::LayoutDirection direction = Qt::LeftToRight) {
    QWidget frame;
    frame.setPalette(TavrinDesignTest::lightPalette());
    frame.setAutoFillBackground(true);
    frame.setLayoutDirection(direction);
    // The frame owns the label and supplies palette, background and direction; it is drawn before
    // both go out of scope.
    auto* label = new ResourceBarLabel(QStringLiteral("ЦП"), disclosure, ResourceBar::labelWidth, &frame);
    frame.resize(ResourceBar::labelWidth, 30);
    label->resize(ResourceBar::labelWidth, 30);
    return TavrinDesignTest::picture(frame);
}

TEST(ResourceBar, TheChevronShowsOnlyWithADisclosureAndTurnsDownWhenOpen) {
    const QImage none = labelImage(std::nullopt);
    // QRect::right() is the last column inside the box, so one more is the first column past the
    // title. Measured without a chevron, it lets the same bound leave the title out of the two
    // images below.
    const int titleEnd = inkBox(none, 0).right() + 1;
    EXPECT_TRUE(inkBox(none, titleEnd).isEmpty()) << "no chevron without a disclosure";

    const QRect forward = inkBox(labelImage(false), titleEnd);
    const QRect down = inkBox(labelImage(true), titleEnd);
    ASSERT_FALSE(forward.isEmpty());
    ASSERT_FALSE(down.isEmpty());
    EXPECT_LT(forward.width(), forward.height()) << "a closed chevron points to the side";
    EXPECT_GT(down.width(), down.height()) << "an open chevron points down";

    // Right to left the title and its chevron start at the right edge.
    const QImage rtl = labelImage(false, Qt::RightToLeft);
    EXPECT_GT(inkBox(rtl, 0).left(), ResourceBar::labelWidth / 2);
}

TEST(ResourceBar, IsReadAsOneElementAndUpdatesInPlace) {
    QWidget frame;
    auto* bar = new ResourceBar(QStringLiteral("Память"), percent(40), QStringLiteral("12.3"), QStringLiteral("ГБ"),
                                false, &frame);
    EXPECT_EQ(bar->bar().count(), ResourceBar::segments);
    EXPECT_EQ(bar->bar().hue(), TavrinTokens::accent(TavrinTokens::App::kelvane));
    EXPECT_EQ(bar->bar().label(), "Память");

    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(bar);
    ASSERT_NE(element, nullptr);
    // The label, bar and reading inside must not show up as elements of their own; their text is
    // folded into the name and value of the row.
    EXPECT_EQ(element->childCount(), 0);
    EXPECT_EQ(element->text(QAccessible::Name), "Память");
    EXPECT_EQ(element->text(QAccessible::Value), "12.3 ГБ");

    // The address is kept so that the comparison after set() and setDisclosure() proves the bar
    // widget was updated, not replaced.
    const TavrinSegmentBar* segmentBar = &bar->bar();
    bar->set(percent(80), QStringLiteral("25.6"), QStringLiteral("ГБ"));
    bar->setDisclosure(true);
    EXPECT_EQ(&bar->bar(), segmentBar);
    EXPECT_EQ(bar->bar().measure(), percent(80));
    EXPECT_EQ(element->text(QAccessible::Value), "25.6 ГБ");
    EXPECT_EQ(bar->disclosure(), true);
    EXPECT_EQ(bar->reading().value(), "25.6");
    EXPECT_EQ(bar->reading().unit(), "ГБ");
    EXPECT_EQ(bar->reading().label(), std::nullopt);
    EXPECT_EQ(bar->reading().size(), TavrinTokens::Reading::s);
}

TEST(ResourceBar, TheColumnsKeepTheirWidthsAndTheReadingStandsAtTheTrailingEdge) {
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        QWidget frame;
        frame.setLayoutDirection(direction);
        auto* bar = new ResourceBar(QStringLiteral("ЦП"), percent(43), QStringLiteral("43"), QStringLiteral("%"),
                                    std::nullopt, &frame);
        // Set before show(), so that polishing and layout run without a window appearing.
        frame.setAttribute(Qt::WA_DontShowOnScreen);
        frame.show();
        bar->setFixedWidth(400);
        bar->adjustSize();
        const TavrinReading& reading = bar->reading();
        // Positions are mapped into the row's coordinates, whatever widgets lie between.
        const QRect readingBox(reading.mapTo(bar, QPoint(0, 0)), reading.geometry().size());
        const QRect barBox(bar->bar().mapTo(bar, QPoint(0, 0)), bar->bar().size());
        if (direction == Qt::LeftToRight) {
            // right() is left + width - 1, so a reading flush with the edge of a row 400 wide ends
            // at 399.
            EXPECT_EQ(readingBox.right(), bar->width() - 1);
            EXPECT_EQ(barBox.left(), ResourceBar::labelWidth + ResourceBar::spacing);
            // Bar end, gap and reading column must add up to the full width, so the bar takes all
            // that the two fixed columns and two gaps leave.
            EXPECT_EQ(barBox.right() + 1 + ResourceBar::spacing + ResourceBar::readingWidth, bar->width());
        } else {
            // Mirrored: the reading column is now on the left and the label column on the right.
            EXPECT_EQ(readingBox.left(), 0);
            EXPECT_EQ(barBox.left(), ResourceBar::readingWidth + ResourceBar::spacing);
            EXPECT_EQ(barBox.right() + 1 + ResourceBar::spacing + ResourceBar::labelWidth, bar->width());
        }
    }
}

TEST(Section, TitleAboveTheContent) {
    QWidget frame;
    // Made without a parent; the section adopts it, as the parentWidget() check below confirms.
    auto* content = new QWidget;
    content->setFixedSize(120, 20);
    auto* section = new Section(QStringLiteral("Диски"), content, &frame);
    frame.setAttribute(Qt::WA_DontShowOnScreen);
    frame.show();
    section->adjustSize();
    EXPECT_EQ(section->title(), "Диски");
    EXPECT_EQ(content->parentWidget(), section);
    const QWidget* title = section->findChild<QLabel*>();
    ASSERT_NE(title, nullptr);
    // bottom() is the last row inside the title, hence the 1 before the gap is added.
    EXPECT_EQ(content->y(), title->geometry().bottom() + 1 + Section::spacing);
    EXPECT_EQ(title->font().weight(), QFont::DemiBold);
}

TEST(Tag, TextOnAFaintFillOfItsColour) {
    QWidget frame;
    frame.setPalette(TavrinDesignTest::darkPalette());
    auto* tag = new Tag(QStringLiteral("ИИ"), StatusColors::orange, &frame);
    // No layout manages the tag here, so it gets its preferred size by hand before being drawn.
    tag->resize(tag->sizeHint());
    QImage image(tag->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // DrawChildren alone leaves out the window background, so the alpha read below comes from the
    // tag's own painting on a transparent image.
    tag->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const QColor ink = StatusColors::orange.resolved(Appearance::dark);
    // A corner pixel inside the rounding is clear, the padding holds the faint fill.
    EXPECT_LT(qAlpha(image.pixel(0, 0)), 128);
    // One pixel in at half height lies past the rounded corners and before the text.
    const QColor padding = image.pixelColor(1, image.height() / 2);
    EXPECT_NEAR(padding.alphaF(), Tag::fillOpacity, 0.02);
    // ARGB32 stores colours without multiplying them by alpha, so the red channel keeps its full
    // value under a faint fill.
    EXPECT_EQ(padding.red(), ink.red());
    EXPECT_EQ(tag->accessibleName(), "ИИ");
}

// build/tests/renders/resourcebar-<light|dark>.png, section-…, tag-….
TEST(SmallViews, Render) {
    renderView(QStringLiteral("resourcebar"), 360, [](QWidget& frame) {
        auto* rows = new QWidget(&frame);
        auto* stack = new QVBoxLayout(rows);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->addWidget(new ResourceBar(QStringLiteral("ЦП"), percent(43), QStringLiteral("43"), QStringLiteral("%")));
        // 12.3 on a range of 0 to 32 is a bar about 38 percent full, while the reading shows the
        // amount itself.
        stack->addWidget(new ResourceBar(QStringLiteral("Память"), TavrinMeasure(12.3, {0, 32}), QStringLiteral("12.3"),
                                         QStringLiteral("ГБ"), false));
        // A long title beside an open chevron shows how the label column copes when space runs
        // out.
        stack->addWidget(new ResourceBar(QStringLiteral("Диск Macintosh HD и ещё"), percent(91), QStringLiteral("91"),
                                         QStringLiteral("%"), true));
        return rows;
    });
    renderView(QStringLiteral("section"), 360, [](QWidget& frame) {
        return new Section(QStringLiteral("Ресурсы"),
                           new ResourceBar(QStringLiteral("ЦП"), percent(67), QStringLiteral("67"), QStringLiteral("%")),
                           &frame);
    });
    renderView(QStringLiteral("tag"), 240, [](QWidget& frame) {
        auto* row = new QWidget(&frame);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(new Tag(QStringLiteral("ИИ"), TavrinTokens::accent(TavrinTokens::App::kelvane)));
        line->addWidget(new Tag(QStringLiteral("агент"), StatusColors::green));
        line->addWidget(new Tag(QStringLiteral("сирота"), StatusColors::orange));
        line->addWidget(new Tag(QStringLiteral("стоп"), StatusColors::red));
        // The stretch takes the spare width, so the tags keep their own size at the leading side.
        line->addStretch();
        return row;
    });
}

}  // namespace
}  // namespace smallViewsTest
