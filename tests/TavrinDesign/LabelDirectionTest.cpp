// In a right-to-left window a label stands at the leading edge whatever language its text
// is in, its indent is taken from that edge, and a tool button's arrow leads its text.

#include "Appearances.hpp"
#include "Renders.hpp"

#include "TavrinDesign/LabelDirection.hpp"
#include "TavrinDesign/WritingDirection.hpp"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QToolButton>

#include <gtest/gtest.h>

namespace labelDirectionTest {
namespace {

using namespace TavrinDesignTest;

bool dark(QColor c) { return c.lightness() < 128; }
// Any ink on a field's white: a placeholder is drawn lighter than its text.
bool inked(QColor c) { return c.lightness() < 200; }

TEST(LabelDirection, AlignmentsReadFromTheLeadingEdge) {
    struct Case {
        const char* name;
        Qt::LayoutDirection direction;
        Qt::Alignment given, shown;
    };
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignAbsolute;
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignAbsolute;
    const Case cases[] = {
        {"leftToRightUntouched", Qt::LeftToRight, Qt::AlignLeft | Qt::AlignVCenter, Qt::AlignLeft | Qt::AlignVCenter},
        {"leadingIsRight", Qt::RightToLeft, Qt::AlignLeft | Qt::AlignVCenter, right | Qt::AlignVCenter},
        {"trailingIsLeft", Qt::RightToLeft, Qt::AlignRight | Qt::AlignTop, left | Qt::AlignTop},
        {"noEdgeIsLeading", Qt::RightToLeft, Qt::AlignTop, right | Qt::AlignTop},
        {"centreStays", Qt::RightToLeft, Qt::AlignCenter, Qt::AlignCenter},
        {"absoluteStays", Qt::RightToLeft, left | Qt::AlignBottom, left | Qt::AlignBottom},
    };
    for (const Case& c : cases) EXPECT_EQ(TavrinDesign::labelAlignment(c.direction, c.given), c.shown) << c.name;
    EXPECT_EQ(TavrinDesign::labelMargins(Qt::RightToLeft, QMargins(22, 1, 3, 4)), QMargins(3, 1, 22, 4));
    EXPECT_EQ(TavrinDesign::labelMargins(Qt::LeftToRight, QMargins(22, 1, 3, 4)), QMargins(22, 1, 3, 4));
}

// A Russian text in a right-to-left window: Qt alone would align it by its own words,
// to the left, 300 px away from the box it names at the right.
TEST(LabelDirection, ARussianLabelStandsAtTheRightInARightToLeftWindow) {
    QWidget frame;
    frame.setPalette(lightPalette());
    frame.setLayoutDirection(Qt::RightToLeft);
    auto* row = new QHBoxLayout(&frame);
    row->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(QStringLiteral("Раз в день."), &frame);
    label->setContentsMargins(30, 0, 0, 0);  // an indent under a title
    row->addWidget(label);
    const QImage before = render(frame, {400, 24});
    const InkSpan text = inkSpan(before, 0, before.height(), dark);
    ASSERT_FALSE(text.empty());
    EXPECT_GT(text.left, 200);
    EXPECT_LT(text.right, 400 - 30);  // the indent is kept from the right edge
    EXPECT_GE(text.right, 400 - 30 - 4);
    EXPECT_EQ(label->contentsMargins(), QMargins(0, 0, 30, 0));

    // An edge its owner asks for later is followed too, and a window turned back to left to
    // right gets the label's own alignment and indent again.
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);  // trailing: the left here
    const InkSpan trailing = inkSpan(render(frame, {400, 24}), 0, 24, dark);
    EXPECT_LT(trailing.right, 200);
    frame.setLayoutDirection(Qt::LeftToRight);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    const InkSpan back = inkSpan(render(frame, {400, 24}), 0, 24, dark);
    EXPECT_GE(back.left, 30);
    EXPECT_LT(back.left, 34);
    EXPECT_EQ(label->contentsMargins(), QMargins(30, 0, 0, 0));
}

// "▸ Что измеряется" in right to left: Qt draws the arrow at the left edge, over the
// first letter of the text it moved there; here the arrow leads at the right, pointing
// left, and the text stands clear of it.
TEST(LabelDirection, ARussianFieldsTextAndPlaceholderStandAtTheRightInARightToLeftWindow) {
    for (const bool placeholder : {true, false}) {
        QWidget frame;
        frame.setPalette(lightPalette());
        frame.setLayoutDirection(Qt::RightToLeft);
        auto* row = new QHBoxLayout(&frame);
        row->setContentsMargins(0, 0, 0, 0);
        auto* field = new QLineEdit(&frame);
        if (placeholder) field->setPlaceholderText(QStringLiteral("Найти в событиях"));
        else field->setText(QStringLiteral("Обычный"));
        row->addWidget(field);
        const QImage drawn = render(frame, {400, 24});
        // The field's frame is inked too: the text is what lies well inside it.
        const InkSpan text = inkSpan(drawn.copy(6, 0, 388, 24), 4, 20, inked);
        ASSERT_FALSE(text.empty()) << placeholder;
        EXPECT_GT(text.left, 200) << placeholder;
    }
}

TEST(LabelDirection, AToolButtonArrowLeadsItsTextInRightToLeft) {
    QWidget frame;
    frame.setPalette(lightPalette());
    frame.setLayoutDirection(Qt::RightToLeft);
    auto* row = new QHBoxLayout(&frame);
    row->setContentsMargins(0, 0, 0, 0);
    auto* toggle = new QToolButton(&frame);
    toggle->setText(QStringLiteral("Что измеряется"));
    toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggle->setArrowType(Qt::RightArrow);
    toggle->setAutoRaise(true);
    row->addWidget(toggle);
    row->addStretch(1);
    const QImage image = render(frame, {300, 24});
    const QPoint origin = toggle->geometry().topLeft();
    const int arrowWidth = toggle->iconSize().width() + 4;
    const QRect arrowBox(origin.x() + toggle->width() - arrowWidth, origin.y(), arrowWidth, toggle->height());
    const InkSpan arrow = inkSpan(image.copy(arrowBox), 0, arrowBox.height(), dark);
    ASSERT_FALSE(arrow.empty()) << "no arrow at the leading edge";
    const InkSpan words = inkSpan(image.copy(QRect(origin.x(), origin.y(), toggle->width() - arrowWidth, toggle->height())),
                                  0, toggle->height(), dark);
    ASSERT_FALSE(words.empty());
    EXPECT_LT(words.right, toggle->width() - arrowWidth + arrow.left);  // a gap between them
}

// An opened disclosure, "Что разрешено" with its chevron: in right to left the symbol
// leads at the right and the text follows it, instead of being set against the left edge.
TEST(LabelDirection, AToolButtonSymbolLeadsItsTextInRightToLeft) {
    QWidget frame;
    frame.setPalette(lightPalette());
    frame.setLayoutDirection(Qt::RightToLeft);
    auto* row = new QHBoxLayout(&frame);
    row->setContentsMargins(0, 0, 0, 0);
    auto* header = new QToolButton(&frame);
    header->setText(QStringLiteral("Что разрешено: папок: 1, команды вкл."));
    header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    header->setAutoRaise(true);
    header->setCheckable(true);
    header->setChecked(true);
    QPixmap symbol(10, 10);
    symbol.fill(Qt::black);
    header->setIcon(QIcon(symbol));
    header->setIconSize(QSize(10, 10));
    row->addWidget(header);
    row->addStretch(1);
    const QImage image = render(frame, {400, 28}).copy(header->geometry());
    const int symbolWidth = header->iconSize().width() + 4;
    const InkSpan mark = inkSpan(image.copy(QRect(image.width() - symbolWidth - 4, 0, symbolWidth + 4, image.height())),
                                 0, image.height(), dark);
    ASSERT_FALSE(mark.empty()) << "no symbol at the leading edge";
    const InkSpan words = inkSpan(image.copy(QRect(0, 0, image.width() - symbolWidth - 4, image.height())), 0,
                                  image.height(), dark);
    ASSERT_FALSE(words.empty());
    EXPECT_GE(words.left, 3);  // clear of the frame's left edge
    EXPECT_GE(image.width() - symbolWidth - 4 - words.right, 2);
    EXPECT_LE(image.width() - symbolWidth - 4 - words.right, 8);  // beside the symbol
}

TEST(LabelDirection, DisclosureTrianglesLeadAndChevronsTrail) {
    using TavrinDesign::disclosureTriangle;
    using TavrinDesign::withLeadingMark;
    const QString russian = QStringLiteral("Ничего не подключено: 1");
    const QString hebrew = QStringLiteral("אין חיבור");
    EXPECT_EQ(withLeadingMark(disclosureTriangle(false, Qt::LeftToRight), russian, Qt::LeftToRight), "▸ " + russian);
    // A left-to-right text in a right-to-left window puts its last word by the mark.
    EXPECT_EQ(withLeadingMark(disclosureTriangle(false, Qt::RightToLeft), russian, Qt::RightToLeft), russian + " ◂");
    EXPECT_EQ(withLeadingMark(disclosureTriangle(true, Qt::RightToLeft), hebrew, Qt::RightToLeft), "▾ " + hebrew);
    // A forward chevron points left at the trailing edge; a Hebrew text mirrors its own.
    using TavrinDesign::withForwardChevron;
    EXPECT_EQ(withForwardChevron(QStringLiteral("Система ›"), Qt::LeftToRight), QStringLiteral("Система ›"));
    EXPECT_EQ(withForwardChevron(QStringLiteral("Система ›"), Qt::RightToLeft), QStringLiteral("‹ Система"));
    EXPECT_EQ(withForwardChevron(hebrew + QStringLiteral(" ›"), Qt::RightToLeft), hebrew + QStringLiteral(" ›"));
}

}  // namespace
}  // namespace labelDirectionTest
