// The styled runs size, wrap and draw as a word-wrapped label showing the same runs as
// rich text: at every width, in both writing directions, in several sizes, and again
// after the runs change.

#include "Appearances.hpp"
#include "Renders.hpp"

#include "TavrinDesign/StyledRunsLabel.hpp"
#include "TavrinDesign/WritingDirection.hpp"

#include <QLabel>

#include <gtest/gtest.h>

#include <vector>

namespace styledRunsLabelTest {
namespace {

using namespace TavrinDesignTest;
using Piece = TavrinDesign::StyledRunsLabel::Run;

// The rich text a label would show for `runs`.
QString html(const std::vector<Piece>& runs) {
    QString text;
    for (const Piece& run : runs) {
        // A run that is neither semibold nor coloured keeps an empty style, so its span changes
        // nothing about how the text looks.
        QString style = run.semibold ? QStringLiteral("font-weight:600;") : QString();
        // A default QColor is invalid and adds no colour, as in the gap runs below. HexArgb keeps
        // the alpha: the secondary colour 3c3c43 at alpha 99 becomes #993c3c43, where the default
        // name format would drop the 99.
        if (run.color.isValid()) style += QStringLiteral(" color:%1").arg(run.color.name(QColor::HexArgb));
        // Escaping keeps a < or & in the text from being read as markup. The two-argument arg()
        // fills both places in one pass, so a percent sign in the text is not taken for a
        // placeholder.
        text += QStringLiteral("<span style=\"%1\">%2</span>").arg(style, run.text.toHtmlEscaped());
    }
    return text;
}

// One run alone, a short line of three runs, a line long enough to wrap at the narrower widths,
// and a Hebrew line that ends in digits and punctuation, where the order on screen differs from
// the order in memory.
std::vector<std::vector<Piece>> texts() {
    const QColor primary(0x1d, 0x1d, 0x1f), secondary(0x3c, 0x3c, 0x43, 0x99);
    // HTML collapses a row of plain spaces into one. The no-break space survives that, and the
    // plain space after it still gives the line a place to break.
    const QString gap = QString(QChar::Nbsp) + u' ';
    return {
        {{QStringLiteral("Нормально"), true, primary}},
        {{QStringLiteral("Занят"), true, primary}, {gap, false, {}}, {QStringLiteral("сборка"), false, secondary}},
        {{QStringLiteral("Критично"), true, primary},
         {gap, false, {}},
         {QStringLiteral("память · с 14:05, и ещё несколько слов о длинной причине"), false, secondary}},
        {{QStringLiteral("עומס"), true, primary}, {gap, false, {}}, {QStringLiteral("המעבד עמוס מאוד (62%)"), false, secondary}},
    };
}

TEST(StyledRunsLabel, SizesAndWrapsAsTheRichTextLabel) {
    for (const double points : {9.0, 13.0, 17.0, 22.0}) {
        QFont font;
        font.setPointSizeF(points);
        for (const std::vector<Piece>& runs : texts()) {
            SCOPED_TRACE(QStringLiteral("%1 pt: %2").arg(points).arg(html(runs)).toStdString());
            QLabel label;
            label.setFont(font);
            label.setTextFormat(Qt::RichText);
            label.setWordWrap(true);
            label.setText(html(runs));
            TavrinDesign::StyledRunsLabel styled;
            styled.setFont(font);
            styled.setRuns(runs);
            EXPECT_EQ(styled.sizeHint(), label.sizeHint());
            EXPECT_EQ(styled.minimumSizeHint(), label.minimumSizeHint());
            // The widths run 0, 13, 26 and so on up to 897, which takes in zero and widths
            // narrower than a single word.
            for (int width = 0; width <= 900; width += 13) EXPECT_EQ(styled.heightForWidth(width), label.heightForWidth(width)) << width;
        }
    }
}

TEST(StyledRunsLabel, DrawsWhatTheRichTextLabelDraws) {
    for (const bool dark : {false, true}) {
        for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
            for (const std::vector<Piece>& runs : texts()) {
                SCOPED_TRACE(html(runs).toStdString() + (dark ? " dark" : " light") +
                             (direction == Qt::RightToLeft ? " right to left" : ""));
                // The direction only picks the side both widgets align to; neither has its layout
                // direction set.
                const Qt::Alignment side = TavrinDesign::leadingEdge(direction) | Qt::AlignTop;
                QLabel label;
                label.setPalette(dark ? darkPalette() : lightPalette());
                label.setTextFormat(Qt::RichText);
                label.setWordWrap(true);
                label.setAlignment(side);
                label.setText(html(runs));
                TavrinDesign::StyledRunsLabel styled;
                styled.setPalette(dark ? darkPalette() : lightPalette());
                styled.setAlignment(side);
                styled.setRuns(runs);
                for (const int width : {90, 180, 420}) {
                    // Both widgets are drawn at the height the label asks for, so a difference
                    // between the images comes from the drawing and not from their sizes.
                    const QSize size(width, label.heightForWidth(width));
                    EXPECT_EQ(render(styled, size), render(label, size)) << width;
                }
            }
        }
    }
}

// The text stays the same throughout, so a widget that compared only the text before repainting
// would fail here.
TEST(StyledRunsLabel, ChangedRunsDrawAgain) {
    TavrinDesign::StyledRunsLabel styled;
    styled.setPalette(lightPalette());
    styled.setRuns({{QStringLiteral("Занят"), true, QColor(Qt::black)}});
    const QImage before = render(styled, {160, 30});
    styled.setRuns({{QStringLiteral("Занят"), true, QColor(Qt::red)}});
    const QImage recoloured = render(styled, {160, 30});
    EXPECT_NE(recoloured, before);
    // Compared with the red image and not the first one, this step differs from its predecessor in
    // weight alone.
    styled.setRuns({{QStringLiteral("Занят"), false, QColor(Qt::red)}});
    EXPECT_NE(render(styled, {160, 30}), recoloured);
    EXPECT_EQ(styled.text(), QStringLiteral("Занят"));
}

}  // namespace
}  // namespace styledRunsLabelTest
