// The small views of one scheme: where the credit says a scheme comes from, the colours of
// the sample's pieces, the preview's squares, and their renders.

#include "Tavrin_Kelvane/Terminals/PaneLook.hpp"
#include "Tavrin_Kelvane/Terminals/SchemePreview.hpp"
#include "Tavrin_Kelvane/Terminals/SchemeViews.hpp"
#include "Tavrin_Kelvane/Terminals/TerminalProfiles.hpp"
#include "Tavrin_Kelvane/ViewRender.hpp"

#include <QLabel>
#include <QImage>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>

namespace SchemeViewsTest {
namespace {

// Starts from a complete built-in scheme, so the colours are valid and just the name, licence and
// source vary between cases.
TerminalScheme scheme(std::string name, std::optional<std::string> license, std::optional<std::string> source) {
    TerminalScheme s = TerminalProfiles::builtIn().back();
    s.name = std::move(name);
    s.license = std::move(license);
    s.source = std::move(source);
    return s;
}

TEST(SchemeCredit, SaysWhereTheSchemeComesFrom) {
    const std::string longSource = "https://example.org/" + std::string(200, 'x') + "/end.conf";
    const struct {
        TerminalScheme scheme;
        const char* caption;
        std::optional<std::string> link;
    } cases[] = {
        {scheme("Nord", "MIT", "https://example.org/nord.conf"), "Лицензия: MIT", "https://example.org/nord.conf"},
        {scheme("Nord", "MIT", "http://example.org/nord.conf"), "Лицензия: MIT", std::nullopt},
        {scheme("Nord", "MIT", "example.org/nord.conf"), "Лицензия: MIT", std::nullopt},
        {scheme("Nord", "MIT", std::nullopt), "Лицензия: MIT", std::nullopt},
        {scheme("Dracula", std::nullopt, std::nullopt), "Встроенная схема Tavrin Kelvane", std::nullopt},
        {scheme("dracula", std::nullopt, std::nullopt), "Импортированная схема", std::nullopt},
        {scheme("Night Owl", std::nullopt, "https://example.org/x"), "Импортированная схема", std::nullopt},
        {scheme("Long", "MIT", longSource), "Лицензия: MIT", longSource},
    };
    for (const auto& c : cases) {
        // The licence is decisive: where there is one, it is the caption. Without one the name
        // decides, in exact case, so "Dracula" counts as built in and "dracula" as imported.
        EXPECT_EQ(SchemeCredit::caption(c.scheme), QString::fromUtf8(c.caption)) << c.scheme.name;
        // A link needs both a licence and an https source. The http address and the one without a
        // scheme give none, and neither does "Night Owl", whose https source comes without a
        // licence.
        std::optional<QString> link = SchemeCredit::link(c.scheme);
        EXPECT_EQ(link.has_value(), c.link.has_value()) << c.scheme.name;
        // Guards the dereference: EXPECT_EQ above lets the test go on when just one of the two has
        // a value.
        if (link && c.link) {
            EXPECT_EQ(link->toStdString(), *c.link);
        }
    }
    // A long source keeps its beginning and its end.
    SchemeCredit credit(cases[7].scheme);
    // The source is over 200 characters long, far more than fits in 300 pixels, so the label has
    // to shorten it.
    credit.resize(300, 40);
    const QString shown = credit.linkLabel()->text();
    // The leading ">" and the closing tag below pin the visible text of the link. Without them the
    // full address in the href would satisfy both checks even if the visible text were cut
    // wrongly.
    EXPECT_TRUE(shown.contains(QStringLiteral(">https://example.org/"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("/end.conf</a>"))) << shown.toStdString();
    // U+2026 is the ellipsis that stands for the part left out.
    EXPECT_TRUE(shown.contains(QChar(0x2026)));
}

TEST(SchemeSample, EachPieceWearsItsPaletteColour) {
    TerminalScheme s = TerminalProfiles::builtIn().front();
    // Gives each palette entry a colour of its own, from "010000" for index 0 to "100000" for
    // index 15, so a matching colour proves which index a piece uses.
    for (std::size_t i = 0; i < 16; ++i) s.ansi[i] = QString::asprintf("%02X0000", static_cast<unsigned>(i + 1)).toStdString();
    s.foreground = "EEEEEE";
    s.selection = "123456";
    const auto lines = SchemeSample::lines(s);
    // Asserted because lines[3] and lines[4] are indexed further down.
    ASSERT_EQ(lines.size(), 8u);
    // Looks a piece up by its exact text, trailing blanks included, and returns its text colour
    // and its background. A missing piece is reported as a failure and yields invalid colours, so
    // the remaining checks still run.
    auto colourOf = [&](const QString& text) -> std::pair<QColor, QColor> {
        for (const auto& line : lines)
            for (const auto& piece : line)
                if (piece.text == text) return {piece.colour, piece.background};
        ADD_FAILURE() << text.toStdString();
        return {};
    };
    // The indexes follow the ANSI order: 8 is bright black, 9 bright red, 3 yellow, 5 magenta and
    // 6 cyan.
    EXPECT_EQ(colourOf(QStringLiteral("dim")).first, schemeColor(s.ansi[8]));
    EXPECT_EQ(colourOf(QStringLiteral("error: ")).first, schemeColor(s.ansi[9]));
    EXPECT_EQ(colourOf(QStringLiteral("warning: ")).first, schemeColor(s.ansi[3]));
    EXPECT_EQ(colourOf(QStringLiteral("magenta ")).first, schemeColor(s.ansi[5]));
    EXPECT_EQ(colourOf(QStringLiteral("link@")).first, schemeColor(s.ansi[6]));
    // The selection colour lies behind the text, so the second member, the background, is compared
    // here.
    EXPECT_EQ(colourOf(QStringLiteral("selected")).second, schemeColor("123456"));
    EXPECT_EQ(colourOf(QStringLiteral(" % git status")).first, schemeColor("EEEEEE"));
    // These two pieces are found by position, as the first of their lines: index 1 is red and
    // index 2 is green.
    EXPECT_EQ(lines[3].front().colour, schemeColor(s.ansi[1]));
    EXPECT_EQ(lines[4].front().colour, schemeColor(s.ansi[2]));
}

TEST(SchemePreview, ShowsSixteenSquaresAndAaWithoutATitleAndEightWithOne) {
    const TerminalScheme s = TerminalProfiles::builtIn().front();
    SchemePreview bare(s, 14, std::nullopt);
    EXPECT_EQ(bare.squares(), 16u);
    EXPECT_EQ(bare.text(), QStringLiteral("Aa"));
    SchemePreview titled(s, 9, QStringLiteral("Kelvane Dark"));
    EXPECT_EQ(titled.squares(), 8u);
    TerminalScheme short_ = s;
    // With five colours in the palette and no title, five squares are drawn and not sixteen: the
    // count stops at what the palette holds.
    short_.ansi.resize(5);
    EXPECT_EQ(SchemePreview(short_, 9, std::nullopt).squares(), 5u);
    // Its size follows what it shows.
    EXPECT_GT(bare.sizeHint().width(), 16 * 14);
    EXPECT_GE(bare.sizeHint().height(), 14 + 12);
}

// The swatch leads the row in either direction: at the left in left to right, at the
// right in right to left.
TEST(SchemeViews, ARowIsMirroredInRightToLeft) {
    TerminalScheme s = scheme("Red", "MIT", std::nullopt);
    // Pure red serves as the marker to look for in the picture. Pixels blended at an edge differ
    // from it and are not counted.
    s.background = "FF0000";
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SchemeRow row(s);
        row.setLayoutDirection(direction);
        row.resize(320, 26);
        const QImage image = row.grab().toImage();
        // Starts as an empty range, with left past the last column and right before the first, so
        // the first red pixel sets both. If right is still -1 after the loops, no swatch was
        // painted.
        int left = image.width(), right = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) == QColor(255, 0, 0)) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        ASSERT_GE(right, 0) << "no swatch";
        // In a picture 320 wide the swatch has to end before column 80, or, mirrored, start after
        // column 240. Checking the far edge each time keeps the whole swatch in its quarter.
        if (direction == Qt::LeftToRight) EXPECT_LT(right, 80);
        else EXPECT_GT(left, image.width() - 80);
    }
}

TEST(SchemeViews, Renders) {
    // One scheme for each look: the first two built-in ones and the first of the collection. The
    // views below pick them by index.
    const std::vector<TerminalScheme> shown = {TerminalProfiles::builtIn().front(), TerminalProfiles::builtIn()[1],
                                               TerminalProfiles::collection().front()};
    renderView(QStringLiteral("scheme-row"), 320, [&](QWidget& frame) {
        // The frame is the parent and so owns the column, and the column owns the views added to
        // it; nothing here has to be deleted.
        auto* column = new QWidget(&frame);
        auto* layout = new QVBoxLayout(column);
        layout->setContentsMargins(0, 0, 0, 0);
        for (const TerminalScheme& s : shown) layout->addWidget(new SchemeRow(s, column));
        return column;
    });
    renderView(QStringLiteral("scheme-sample"), 420, [&](QWidget& frame) {
        auto* column = new QWidget(&frame);
        auto* layout = new QVBoxLayout(column);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new SchemeSample(shown[0], column));
        layout->addWidget(new SchemeSample(shown[1], column));
        // The preview is drawn in both its forms, with "Aa" at size 14 and with a title at size 9.
        layout->addWidget(new SchemePreview(shown[0], 14, std::nullopt, column));
        layout->addWidget(new SchemePreview(shown[1], 9, QStringLiteral("Kelvane Light"), column));
        return column;
    });
    renderView(QStringLiteral("scheme-credit"), 320, [&](QWidget& frame) {
        auto* column = new QWidget(&frame);
        auto* layout = new QVBoxLayout(column);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new SchemeCredit(shown[2], column));
        // 80 letters in the middle make the address too long for a width of 320, so the picture
        // shows the shortened form.
        layout->addWidget(new SchemeCredit(scheme("Long", "MIT", "https://example.org/schemes/" + std::string(80, 'x') + "/end.conf"), column));
        layout->addWidget(new SchemeCredit(shown[0], column));
        // No licence and a name that is not built in give the caption for an imported scheme, next
        // to the built-in one above.
        layout->addWidget(new SchemeCredit(scheme("Night Owl", std::nullopt, std::nullopt), column));
        return column;
    });
}

}  // namespace
}  // namespace SchemeViewsTest
