// The status line: each level has its own symbol and colour, and the symbol is painted
// in that colour at the leading edge.

#include "Appearances.hpp"
#include "Renders.hpp"

#include "TavrinDesign/Status.hpp"
#include "TavrinDesign/StatusColors.hpp"

#include <QAccessible>

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace TavrinDesign;
using namespace TavrinDesignTest;
using Level = TavrinStatus::Level;

// Checks that the levels can be told apart, that a painted status line uses the level's colour,
// and that its text reaches assistive technologies. The list drives the comparison between levels,
// so a new level has to be added here and the expected counts of 4 raised with it. Colours are
// compared separately for the light and the dark palette, since two levels could differ in one and
// coincide in the other.
constexpr Level levels[] = {Level::good, Level::warning, Level::problem, Level::neutral};

TEST(Status, TheFourLevelsNeverShareASymbolOrAColour) {
    std::set<Symbol> symbols;
    // A set drops duplicates, so a symbol shared by two levels would leave fewer than 4 entries.
    for (const Level level : levels) symbols.insert(statusSymbol(level));
    EXPECT_EQ(symbols.size(), 4U);
    EXPECT_EQ(statusSymbol(Level::neutral), Symbol::circleFill);
    for (const QPalette& palette : {lightPalette(), darkPalette()}) {
        std::set<QRgb> colours;
        for (const Level level : levels) colours.insert(statusColour(level, palette).rgba());
        EXPECT_EQ(colours.size(), 4U);
    }
}

TEST(Status, TheSymbolIsPaintedInTheLevelsColourAtTheLeadingEdge) {
    struct Case {
        Level level;
        AdaptiveColor colour;
    };
    const Case cases[] = {{Level::good, StatusColors::green},
                          {Level::warning, StatusColors::orange},
                          {Level::problem, StatusColors::red}};
    for (const auto& c : cases) {
        for (const QPalette& palette : {lightPalette(), darkPalette()}) {
            for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
                TavrinStatus status("All good", c.level);
                status.setPalette(palette);
                status.setAutoFillBackground(true);
                status.setLayoutDirection(direction);
                const QSize hint = status.sizeHint();
                // The extra 100 columns separate the two edges, so a symbol at the wrong end
                // misses the probed pixel.
                const QImage image = render(status, {hint.width() + 100, hint.height()});
                // The symbol's box is taken to be a square as high as the line.
                const int icon = hint.height();
                // Low in the symbol, left of its centre line, where no mark is cut out.
                const int x = int(icon * 0.4);
                const int y = int(icon * 0.82);
                // Only the box moves to the other edge; the point within it is not mirrored. With
                // a height of 20 and a picture 180 wide, the point is (8, 16) from left to right
                // and column 180 - 20 + 8 = 168 from right to left.
                const int column = direction == Qt::LeftToRight ? x : image.width() - icon + x;
                EXPECT_TRUE(sameColour(image.pixelColor(column, y), c.colour.resolved(palette)))
                    << image.pixelColor(column, y).name().toStdString() << " for level " << int(c.level);
            }
        }
    }
}

TEST(Status, AssistiveTechnologiesReadTheText) {
    TavrinStatus status("Helper stopped", Level::problem);
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&status);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->text(QAccessible::Name), "Helper stopped");
    // The interface obtained before the change is asked again, so it has to read the current text
    // and not keep the one it was created with.
    status.setStatus("Helper running", Level::good);
    EXPECT_EQ(element->text(QAccessible::Name), "Helper running");
    EXPECT_EQ(status.level(), Level::good);
}

}  // namespace
