// The component gallery: its fixed samples, its layout, and the gallery program that
// renders it and the chart components into PNG files.

#include "PixelProbe.hpp"
#include "TestFolder.hpp"

#include "TavrinDesign/ComponentGallery.hpp"
#include "TavrinDesign/DesignTokens.hpp"
#include "TavrinDesign/FreshnessLabel.hpp"
#include "TavrinDesign/Palette.hpp"
#include "TavrinDesign/Reading.hpp"
#include "TavrinDesign/SegmentBar.hpp"
#include "TavrinDesign/Status.hpp"
#include "TavrinDesign/gallery/GalleryRenders.hpp"

#include <QBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QProcess>

#include <gtest/gtest.h>

namespace TavrinDesign {
namespace {

// The components do not register their types with Qt's meta-object system.
template <typename Component>
std::vector<Component*> componentsOf(QWidget& screen) {
    // The pointers belong to the screen and are valid only while it lives. They keep the order in
    // which findChildren walks the tree, and the tests rely on it when they pair the component at
    // index i with sample row i.
    std::vector<Component*> found;
    for (auto* widget : screen.findChildren<QWidget*>())
        if (auto* component = dynamic_cast<Component*>(widget)) found.push_back(component);
    return found;
}

TEST(ComponentGallery, FixedSamples) {
    // Converted to UTC first, so the comparison does not depend on the time zone of the machine.
    EXPECT_EQ(TavrinGallery::sampleMoment().toUTC().toString(Qt::ISODate), "2026-12-09T14:20:00Z");
    const auto& rows = TavrinGallery::sampleRows();
    // Must stop the test on a mismatch: the loop below indexes the expected table by the row's
    // position.
    ASSERT_EQ(rows.size(), 4u);
    struct Expected {
        const char* label;
        double value, lower, upper;
        const char* unit;
    };
    const Expected expected[] = {{"CPU", 23, 0, 100, "%"},
                                 {"Memory", 17.1, 0, 32, "GB"},
                                 {"Temp", 47, 20, 100, "°C"},
                                 {"Disk free", 797, 0, 926, "GB"}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].label, QString::fromUtf8(expected[i].label));
        EXPECT_EQ(rows[i].measure, TavrinMeasure(expected[i].value, {expected[i].lower, expected[i].upper},
                                                 QString::fromUtf8(expected[i].unit)));
    }
}

TEST(ComponentGallery, PopoverLayout) {
    // Set before the popover is built, because numbers are written in the default locale: with the
    // Russian one, 17.1 would have a decimal comma. Declared first, it is also destroyed last, so
    // the old locale returns after the popover is gone.
    const TavrinDesignTest::DefaultLocale english(TavrinDesignTest::english());
    TavrinGallery::KelvanePopover popover;
    auto* stack = qobject_cast<QVBoxLayout*>(popover.layout());
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(stack->spacing(), 12);
    EXPECT_EQ(stack->contentsMargins(), QMargins(16, 16, 16, 16));

    const auto statuses = componentsOf<TavrinStatus>(popover);
    ASSERT_EQ(statuses.size(), 1u);
    EXPECT_EQ(statuses[0]->text(), "Normal");
    EXPECT_EQ(statuses[0]->level(), TavrinStatus::Level::good);

    const auto bars = componentsOf<TavrinSegmentBar>(popover);
    const auto readings = componentsOf<TavrinReading>(popover);
    ASSERT_EQ(bars.size(), 4u);
    ASSERT_EQ(readings.size(), 4u);
    // Written out as numbers instead of being taken from TavrinTokens::accent, so that a change to
    // the token shows up here.
    const AdaptiveColor accent{0.0392, 0.5176, 1.0, 0.0392, 0.4353, 0.8784};
    const char* values[] = {"23", "17.1", "47", "797"};
    for (std::size_t i = 0; i < 4; ++i) {
        const auto& row = TavrinGallery::sampleRows()[i];
        EXPECT_EQ(bars[i]->label(), row.label);
        EXPECT_EQ(bars[i]->measure(), row.measure);
        EXPECT_EQ(bars[i]->count(), 20);
        EXPECT_EQ(bars[i]->hue(), accent);
        // The row's name is a QLabel of its own, so the reading carries none; otherwise the name
        // would appear twice.
        EXPECT_FALSE(readings[i]->label().has_value());
        EXPECT_EQ(readings[i]->value(), values[i]);
        EXPECT_EQ(readings[i]->unit(), row.measure.unit());
        EXPECT_EQ(readings[i]->size(), TavrinTokens::Reading::s);
        // Equal minimum and maximum widths fix the column, so its width does not change with the
        // number it holds.
        EXPECT_EQ(readings[i]->parentWidget()->minimumWidth(), 96);
        EXPECT_EQ(readings[i]->parentWidget()->maximumWidth(), 96);
    }

    // The note is taken and worked out at the sample moment: fresh, and it never redraws by itself.
    const auto notes = componentsOf<TavrinFreshness>(popover);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0]->updated(), TavrinGallery::sampleMoment());
    EXPECT_EQ(notes[0]->fixedNow(), TavrinGallery::sampleMoment());
    EXPECT_EQ(notes[0]->source(), TavrinGallery::sampleSource());
    EXPECT_EQ(notes[0]->staleAfter(), 120);
    // The age is zero, as both moments are the same, well below the limit of 120.
    EXPECT_FALSE(notes[0]->isStale());
    EXPECT_FALSE(notes[0]->refreshesItself());

    // Only QLabel children are collected, and the list must match exactly. "Normal" and the values
    // of the readings are absent from it, because those components do not show their text through
    // a QLabel.
    QStringList texts;
    for (const auto* label : popover.findChildren<QLabel*>()) texts << label->text();
    EXPECT_EQ(texts, QStringList({"Tavrin Kelvane", "CPU", "Memory", "Temp", "Disk free",
                                  "2 jobs running · nothing waiting"}));
    for (const auto* label : popover.findChildren<QLabel*>()) {
        // The width 74 picks out the names of the rows; the title and the line about jobs are
        // passed over.
        if (label->minimumWidth() != 74) continue;
        EXPECT_EQ(label->maximumWidth(), 74);
        // AlignLeading follows the layout direction, so the names stand at the right in a
        // right-to-left language.
        EXPECT_TRUE(label->alignment() & Qt::AlignLeading);
    }
}

TEST(ComponentGallery, AccentAndPaletteTakeTheirLightAndDarkVariants) {
    TavrinGallery::KelvanePopover popover;
    const AdaptiveColor accent = TavrinTokens::accent(TavrinTokens::App::kelvane);
    // The same popover is drawn in both appearances, so the colours have to be resolved when it is
    // painted and not kept from its construction.
    for (const auto appearance : {Appearance::light, Appearance::dark}) {
        SCOPED_TRACE(TavrinDesignTest::nameOf(appearance));
        const QImage image = TavrinDesignTest::render(popover, appearance, GalleryRenders::popoverSize);
        // The CPU row's bar: 23 % of 20 segments fills 5, the fifth in amber.
        const TavrinSegmentBar* bar = componentsOf<TavrinSegmentBar>(popover).front();
        // 20 segments have 19 gaps of 2 pixels between them. A bar 238 wide gives (238 - 38) / 20
        // = 10 per segment, with centres at 5, 17, 29 and so on. The width is read after
        // rendering, so it is that of the bar as drawn.
        const double segment = (bar->width() - 19 * 2.0) / 20;
        const auto centreOf = [&](int i) {
            return bar->mapTo(&popover, QPointF((segment + 2) * i + segment / 2, bar->height() / 2.0)).toPoint();
        };
        // Indexes count from 0, so the fifth segment is 4. The eleventh lies well past the filled
        // part and must show the empty track.
        const QPoint first = centreOf(0), fifth = centreOf(4), eleventh = centreOf(10);
        EXPECT_TRUE(TavrinDesignTest::pixelIs(image, first.x(), first.y(), accent.resolved(appearance)));
        EXPECT_TRUE(TavrinDesignTest::pixelIs(image, fifth.x(), fifth.y(),
                                              TavrinTokens::Palette::amber.resolved(appearance)));
        EXPECT_TRUE(TavrinDesignTest::pixelIs(image, eleventh.x(), eleventh.y(),
                                              TavrinTokens::Palette::track.resolved(appearance)));
    }
}

TEST(ComponentGallery, TheProgramWritesEveryPicture) {
    TestFolder folder;
    QProcess program;
    // Runs the real program in a process of its own; the path is a macro fixed when the tests are
    // built.
    program.start(QStringLiteral(TAVRIN_DESIGN_GALLERY), {QString::fromStdString(folder.path().string())});
    // False when the program cannot start or is still running after 60 seconds, so a hang fails
    // the test instead of blocking it.
    ASSERT_TRUE(program.waitForFinished(60'000));
    // Checked before the exit code, which means something only after a normal exit.
    ASSERT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    // Names and sizes come from the shared table, so an entry added there is checked here without
    // changing the test.
    for (const auto& render : GalleryRenders::renders) {
        SCOPED_TRACE(render.file);
        QImageReader reader(QString::fromStdString((folder / render.file).string()));
        EXPECT_EQ(reader.format(), "png");
        EXPECT_EQ(reader.size(), render.size);
        // Format and size can be had from the header alone; read() decodes the pixels, so a file
        // with unreadable image data fails here.
        EXPECT_FALSE(reader.read().isNull());
    }

    QProcess withoutFolder;
    withoutFolder.start(QStringLiteral(TAVRIN_DESIGN_GALLERY), {});
    ASSERT_TRUE(withoutFolder.waitForFinished(60'000));
    // Called without a folder, the program must end by itself with code 2, distinct from the 0 of
    // a successful run.
    EXPECT_EQ(withoutFolder.exitCode(), 2);
}

}  // namespace
}  // namespace TavrinDesign
