// The pane as the owner sees it: colours of every kind, styles, wide characters, a
// selection and the cursor, in a dark and a light scheme.

#include "Tavrin_Kelvane/RendersFolder.hpp"
#include "Tavrin_Kelvane/Terminals/PaneFixture.hpp"
#include "Tavrin_Kelvane/Terminals/BoxDrawing.hpp"
#include "Tavrin_Kelvane/Terminals/PaneDim.hpp"
#include "TavrinDesign/Contrast.hpp"
#include "TavrinDesign/Renders.hpp"

#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace PaneRenderTest {
namespace {

const std::string screenBytes =
    "\x1b[1;32muser@box\x1b[0m:\x1b[1;34m~/src\x1b[0m$ ls --color\r\n"
    "\x1b[34mbuild\x1b[0m  \x1b[32mrun.sh\x1b[0m  README.md  \x1b[31;1mcore\x1b[0m\r\n"
    "\x1b[1mbold\x1b[0m \x1b[3mitalic\x1b[0m \x1b[4munderline\x1b[0m \x1b[7minverse\x1b[0m \x1b[9mstruck\x1b[0m "
    "\x1b[2mdim\x1b[0m\r\n"
    "\x1b[30;47m 0 \x1b[41m 1 \x1b[42m 2 \x1b[43m 3 \x1b[44m 4 \x1b[45m 5 \x1b[46m 6 \x1b[0m"
    "\x1b[100m 8 \x1b[101m 9 \x1b[102m10 \x1b[103m11 \x1b[104m12 \x1b[105m13 \x1b[106m14 \x1b[107m15 \x1b[0m\r\n"
    "\x1b[48;5;196m  \x1b[48;5;202m  \x1b[48;5;226m  \x1b[48;5;46m  \x1b[48;5;21m  \x1b[48;5;93m  "
    "\x1b[48;5;240m  \x1b[48;5;250m  \x1b[0m \x1b[38;2;255;128;0mRGB orange\x1b[0m "
    "\x1b[48;2;0;96;160m RGB blue \x1b[0m\r\n"
    "CJK: 漢字かな交じり  Cyrillic: Привет  e\xcc\x81 combined\r\n"
    "\x1b]8;;https://example.org/docs\x1b\\a linked word\x1b]8;;\x1b\\ after the link\r\n"
    "selected text here\r\n"
    "$ ";

TEST(PaneRender, CellsColoursStylesSelectionAndCursor) {
    for (const auto& [scheme, suffix] : {std::pair{"Kelvane Dark", "dark"}, std::pair{"Kelvane Light", "light"}}) {
        PaneFixture f(scheme, 72, 12);
        f.output(screenBytes);
        f.pane->setFocus();
        long row = f.pane->terminal().topRow() + 7;
        f.pane->selectRange({{row, 0}, {row, 7}});
        QImage image = TavrinDesignTest::picture(*f.pane);
        const QString file = rendersFolder() + "/terminal-pane-" + suffix + ".png";
        EXPECT_TRUE(image.save(file));

        auto cellColour = [&](int column, int shownRow) {
            QSizeF cell = f.pane->cellSize();
            return image.pixelColor(static_cast<int>((column + 0.5) * cell.width()),
                                    static_cast<int>(shownRow * cell.height() + 1));
        };
        // 256-colour red (196) behind the first two cells of row 4, the RGB blue behind its text.
        EXPECT_EQ(cellColour(0, 4), QColor(255, 0, 0));
        EXPECT_EQ(cellColour(29, 4), QColor(0, 96, 160));
        // the selection's own colour behind the selected word, the background after it
        EXPECT_EQ(cellColour(2, 7), f.pane->look().selection);
        EXPECT_EQ(cellColour(12, 7), f.pane->look().background);
        // a palette background (ANSI 1) from the scheme
        EXPECT_EQ(cellColour(4, 3), f.pane->look().palette[1]);
    }
}

TEST(BoxDrawing, LinesCornersAndTheTreeBranchHaveTheirArms) {
    using BoxDrawing::Arms;
    constexpr auto o = BoxDrawing::Weight::none, l = BoxDrawing::Weight::light, h = BoxDrawing::Weight::heavy;
    const std::pair<char32_t, std::optional<Arms>> cases[] = {
        {U'─', Arms{o, o, l, l}}, {U'┃', Arms{h, h, o, o}},      {U'┌', Arms{o, l, o, l}},
        {U'┘', Arms{l, o, l, o}}, {U'┣', Arms{h, h, o, h}},      {U'┼', Arms{l, l, l, l}},
        {U'╋', Arms{h, h, h, h}}, {U'╭', Arms{o, l, o, l, true}}, {U'╯', Arms{l, o, l, o, true}},
        {U'╴', Arms{o, o, l, o}}, {U'╿', Arms{h, l, o, o}},      {U'⎿', Arms{l, o, o, l}},
        // dashed and double lines and everything else keep their glyphs
        {U'┄', std::nullopt},     {U'═', std::nullopt},          {U'a', std::nullopt},
    };
    for (const auto& [c, arms] : cases) EXPECT_EQ(BoxDrawing::armsOf(c), arms) << static_cast<std::uint32_t>(c);
}

TEST(PaneRender, AFrameIsUnbrokenBetweenRowsAndTheTreeBranchIsDrawn) {
    PaneFixture f("Kelvane Dark", 20, 5);
    f.output("\x1b[?25l\xe2\x95\xad\xe2\x94\x80\xe2\x94\x80\xe2\x95\xae\r\n"  // ╭──╮
             "\xe2\x94\x82  \xe2\x94\x82\r\n"                                       // │  │
             "\xe2\x94\x82  \xe2\x94\x82\r\n"                                       // │  │
             "\xe2\x95\xb0\xe2\x94\x80\xe2\x94\x80\xe2\x95\xaf\r\n"          // ╰──╯
             "  \xe2\x8e\xbf 987 lines");                                              //   ⎿ 987 lines
    const QImage image = TavrinDesignTest::picture(*f.pane);
    const QSizeF cell = f.pane->cellSize();
    const QColor background = f.pane->look().background;
    const auto drawn = [&](int x, int y) { return image.pixelColor(x, y) != background; };
    // The left edge's line runs through every pixel row from under the top corner's curve
    // into the bottom corner, across the rows' joins.
    const int middle = static_cast<int>(std::floor(cell.width() / 2));
    for (int y = static_cast<int>(cell.height()) - 1; y <= static_cast<int>(3 * cell.height()) + 1; ++y)
        EXPECT_TRUE(drawn(middle, y)) << "gap at " << y;
    // The branch before "987 lines" reaches the top of its cell and runs to its right edge.
    const int top = static_cast<int>(std::ceil(4 * cell.height()));
    const int branch = static_cast<int>(std::floor(2.5 * cell.width()));
    EXPECT_TRUE(drawn(branch, top));
    EXPECT_TRUE(drawn(static_cast<int>(3 * cell.width()) - 1, static_cast<int>(std::floor(4.5 * cell.height()))));
}

TEST(PaneDim, TheVeilKeepsAPanesTextReadable) {
    for (const char* scheme : {"Kelvane Dark", "Kelvane Light", "Solarized Light"}) {
        SCOPED_TRACE(scheme);
        PaneFixture f(scheme, 20, 2);
        const QColor fg = f.pane->look().foreground, bg = f.pane->look().background;
        const double alpha = PaneDim::alpha(fg, bg);
        EXPECT_LE(alpha, PaneDim::fullAlpha + 1e-9);
        EXPECT_GE(alpha, PaneDim::leastAlpha - 1e-9);
        QColor veil = bg;
        veil.setAlphaF(static_cast<float>(alpha));
        const double seen = TavrinDesign::contrastRatio(TavrinDesign::composed(veil, fg), bg);
        // Readable under the veil, unless the scheme's own text is so faint that the least veil is used.
        if (alpha > PaneDim::leastAlpha + 1e-9) {
            EXPECT_GE(seen, TavrinDesign::readableContrast);
        }
        // The full veil wherever the text stays readable under it.
        QColor full = bg;
        full.setAlphaF(static_cast<float>(PaneDim::fullAlpha));
        if (TavrinDesign::contrastRatio(TavrinDesign::composed(full, fg), bg) >= TavrinDesign::readableContrast) {
            EXPECT_DOUBLE_EQ(alpha, PaneDim::fullAlpha);
        }
    }
}

TEST(PaneRender, FindBarAndTheCursorShapes) {
    for (const auto& [scheme, suffix] : {std::pair{"Kelvane Dark", "dark"}, std::pair{"Kelvane Light", "light"}}) {
        PaneFixture f(scheme, 72, 10);
        f.pane->activateWindow();
        f.pane->setFocus();
        QCoreApplication::processEvents();
        std::string bytes;
        for (int i = 0; i < 30; ++i) bytes += "build step " + std::to_string(i) + (i == 24 ? ": warning: unused value" : "") + "\r\n";
        f.output(bytes + "$ make\x1b[4 q");
        f.pane->showFindBar();
        auto* field = f.pane->findChild<QLineEdit*>();
        ASSERT_NE(field, nullptr);
        field->setText("warning");
        QTest::keyClick(field, Qt::Key_Return);
        ASSERT_TRUE(f.pane->selection());
        EXPECT_EQ(f.pane->terminal().lineText(f.pane->selection()->first.row), "build step 24: warning: unused value");
        EXPECT_TRUE(TavrinDesignTest::savePicture(*f.pane, rendersFolder() + "/terminal-pane-find-" + suffix + ".png"));
    }
    // each cursor shape on its own row: block, underline and bar, steady
    PaneFixture f("Kelvane Dark", 20, 3);
    f.pane->hide();
    f.pane->setAttribute(Qt::WA_DontShowOnScreen, false);
    f.pane->show();
    f.pane->activateWindow();
    f.pane->setFocus();
    QCoreApplication::processEvents();
    ASSERT_TRUE(f.pane->hasFocus());
    QImage shapes(f.pane->width(), f.pane->height() * 3, QImage::Format_RGB32);
    QPainter painter(&shapes);
    int at = 0;
    for (const char* shape : {"\x1b[2 q", "\x1b[4 q", "\x1b[6 q"}) {
        f.output(std::string(shape) + "\x1b[H\x1b[2Jcursor");
        painter.drawImage(0, at, TavrinDesignTest::picture(*f.pane));
        at += f.pane->height();
    }
    painter.end();
    EXPECT_TRUE(shapes.save(rendersFolder() + "/terminal-pane-cursors-dark.png"));
}

}  // namespace
}  // namespace PaneRenderTest
