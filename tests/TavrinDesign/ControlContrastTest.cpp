// The control palettes, light and dark: every text a control shows against what it is
// drawn on, enabled and disabled, reads at 4.5:1 or more, and the edges of empty boxes
// stand out at 3:1; the controls drawn by the control style show those colours.

#include "Appearances.hpp"
#include "Renders.hpp"

#include "TavrinDesign/Contrast.hpp"
#include "TavrinDesign/ControlPalette.hpp"
#include "TavrinDesign/ControlStyle.hpp"
#include "TavrinDesign/DesignTokens.hpp"
#include "TavrinDesign/Foreground.hpp"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace controlContrastTest {
namespace {

using namespace TavrinDesign;

TEST(Contrast, RatiosOfKnownPairs) {
    EXPECT_NEAR(contrastRatio(Qt::black, Qt::white), 21.0, 1e-6);
    EXPECT_NEAR(contrastRatio(Qt::white, Qt::white), 1.0, 1e-6);
    EXPECT_NEAR(contrastRatio(QColor(118, 118, 118), Qt::white), 4.54, 0.01);
    // Order does not matter; a half-transparent black on white is a middle grey.
    EXPECT_DOUBLE_EQ(contrastRatio(QColor(0, 88, 184), Qt::white), contrastRatio(Qt::white, QColor(0, 88, 184)));
    EXPECT_NEAR(contrastRatio(QColor(0, 0, 0, 128), Qt::white), contrastRatio(QColor(127, 127, 127), Qt::white), 0.05);
}

struct Pair {
    const char* name;
    QPalette::ColorGroup group;
    QPalette::ColorRole text;
    QPalette::ColorRole ground;
};

// The roles the standard controls draw their texts with, on what they are drawn on.
constexpr Pair textPairs[] = {
    {"label", QPalette::Active, QPalette::WindowText, QPalette::Window},
    {"inactive label", QPalette::Inactive, QPalette::WindowText, QPalette::Window},
    {"disabled label or check box", QPalette::Disabled, QPalette::WindowText, QPalette::Window},
    {"button", QPalette::Active, QPalette::ButtonText, QPalette::Button},
    {"disabled button", QPalette::Disabled, QPalette::ButtonText, QPalette::Button},
    {"flat button", QPalette::Active, QPalette::ButtonText, QPalette::Window},
    {"disabled flat button", QPalette::Disabled, QPalette::ButtonText, QPalette::Window},
    {"field or list", QPalette::Active, QPalette::Text, QPalette::Base},
    {"alternate list row", QPalette::Active, QPalette::Text, QPalette::AlternateBase},
    {"disabled field", QPalette::Disabled, QPalette::Text, QPalette::Base},
    {"placeholder", QPalette::Active, QPalette::PlaceholderText, QPalette::Base},
    {"selection", QPalette::Active, QPalette::HighlightedText, QPalette::Highlight},
    {"inactive selection", QPalette::Inactive, QPalette::HighlightedText, QPalette::Highlight},
    {"disabled selection", QPalette::Disabled, QPalette::HighlightedText, QPalette::Highlight},
    {"link", QPalette::Active, QPalette::Link, QPalette::Window},
    {"link in a list", QPalette::Active, QPalette::Link, QPalette::Base},
    {"visited link", QPalette::Active, QPalette::LinkVisited, QPalette::Window},
    {"tooltip", QPalette::Active, QPalette::ToolTipText, QPalette::ToolTipBase},
};

constexpr Pair edgePairs[] = {
    {"empty box on the window", QPalette::Active, QPalette::Mid, QPalette::Window},
    {"empty box's own fill", QPalette::Active, QPalette::Mid, QPalette::Base},
    {"button's edge on the window", QPalette::Active, QPalette::Mid, QPalette::Window},
};

TEST(ControlPalette, EveryControlTextReadsInLightAndDark) {
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        SCOPED_TRACE(appearance == Appearance::dark ? "dark" : "light");
        const QPalette palette = controlPalette(appearance);
        EXPECT_EQ(appearanceOf(palette), appearance);
        for (const Pair& pair : textPairs) {
            const double ratio = contrastRatio(palette.color(pair.group, pair.text), palette.color(pair.group, pair.ground));
            EXPECT_GE(ratio, readableContrast) << pair.name;
        }
        for (const Pair& pair : edgePairs) {
            const double ratio = contrastRatio(palette.color(pair.group, pair.text), palette.color(pair.group, pair.ground));
            EXPECT_GE(ratio, edgeContrast) << pair.name;
        }
        // Secondary texts (captions, the borderless "quit" button) on the window and in lists.
        EXPECT_GE(contrastRatio(secondaryForeground(palette), palette.color(QPalette::Window)), readableContrast);
        EXPECT_GE(contrastRatio(secondaryForeground(palette), palette.color(QPalette::Base)), readableContrast);
        // A prominent button's text on its accent fill.
        EXPECT_GE(contrastRatio(prominentText(appearance), prominentFill(appearance)), readableContrast);
        // A disabled control differs from an enabled one.
        EXPECT_NE(palette.color(QPalette::Disabled, QPalette::ButtonText), palette.color(QPalette::Active, QPalette::ButtonText));
    }
}

// The prominent fill is the product's accent, darkened only as far as its text needs.
TEST(ControlPalette, TheProminentFillIsTheAccentWhereItAlreadyReads) {
    EXPECT_EQ(prominentFill(Appearance::light).rgb(),
              TavrinTokens::accent(TavrinTokens::App::kelvane).resolved(Appearance::light).rgb());
    const QColor dark = prominentFill(Appearance::dark);
    EXPECT_EQ(dark.hue(), TavrinTokens::accent(TavrinTokens::App::kelvane).resolved(Appearance::dark).hue());
    EXPECT_LT(contrastRatio(prominentText(Appearance::dark), dark.lighter(106)), readableContrast);
}

// A control's pixel above its text, inside its border.
QColor fillOf(const QImage& image, const QWidget& control, const QWidget& frame) {
    const QPoint at = control.mapTo(&frame, QPoint(control.width() / 2, 4));
    return image.pixelColor(at);
}

// build/tests/renders/controls-<light|dark>.png: buttons, the prominent one, check boxes,
// enabled and disabled. The prominent button is filled with its fill, an empty check box
// has an edge, and a disabled button's text is still there.
TEST(ControlStyle, DrawsThePalettesColours) {
    const QString folder = QCoreApplication::applicationDirPath() + "/renders";
    QDir().mkpath(folder);
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        SCOPED_TRACE(appearance == Appearance::dark ? "dark" : "light");
        QWidget frame;
        frame.setPalette(controlPalette(appearance));
        frame.setAutoFillBackground(true);
        auto* column = new QVBoxLayout(&frame);
        auto* buttons = new QHBoxLayout;
        auto* plain = new QPushButton(QStringLiteral("Готово"));
        auto* prominent = new QPushButton(QStringLiteral("Перенести 2,1 ГБ"));
        makeProminent(*prominent);
        auto* off = new QPushButton(QStringLiteral("Очистить выбранное"));
        makeProminent(*off);
        off->setEnabled(false);
        buttons->addWidget(plain);
        buttons->addWidget(prominent);
        buttons->addWidget(off);
        column->addLayout(buttons);
        auto* empty = new QCheckBox(QStringLiteral("Кэши браузеров"));
        auto* ticked = new QCheckBox(QStringLiteral("Старые журналы"));
        ticked->setChecked(true);
        auto* disabled = new QCheckBox(QStringLiteral("Недоступно"));
        disabled->setEnabled(false);
        column->addWidget(empty);
        column->addWidget(ticked);
        column->addWidget(disabled);
        frame.adjustSize();
        const QImage image = TavrinDesignTest::render(frame, frame.size());
        image.save(folder + (appearance == Appearance::dark ? "/controls-dark.png" : "/controls-light.png"));

        const auto expectFill = [&](const QWidget& control, const QColor& wanted) {
            const QColor shown = fillOf(image, control, frame);
            EXPECT_TRUE(TavrinDesignTest::sameColour(shown, wanted, 2))
                << shown.name().toStdString() << " for " << wanted.name().toStdString();
        };
        expectFill(*prominent, prominentFill(appearance));
        expectFill(*plain, frame.palette().color(QPalette::Active, QPalette::Button));
        expectFill(*off, frame.palette().color(QPalette::Disabled, QPalette::Button));
        // The empty box's edge: some pixel of its indicator has the edge colour's contrast
        // against the window (the indicator stands in the box's first 20 pixels).
        const QPoint middle = empty->mapTo(&frame, QPoint(0, empty->height() / 2));
        double strongest = 1;
        for (int x = middle.x(); x < middle.x() + 20; ++x) {
            const QColor c = image.pixelColor(x, middle.y());
            strongest = std::max(strongest, contrastRatio(c, frame.palette().color(QPalette::Window)));
        }
        EXPECT_GE(strongest, edgeContrast - 0.3);
    }
}

}  // namespace
}  // namespace controlContrastTest
