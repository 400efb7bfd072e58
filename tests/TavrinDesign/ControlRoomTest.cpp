// Room inside and around controls: a bordered button keeps its title clear of its edge
// (a link and a tab keep their own size), and a capture of a view whose height follows its
// width (wrapped text) holds all of it at the width the view is held to.

#include "TavrinDesign/OffscreenCapture.hpp"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>

namespace controlRoomTest {
namespace {

// What a button's width leaves each side of its title.
int sideRoom(int width, const QWidget& button, const QString& text) {
    return (width - button.fontMetrics().horizontalAdvance(text)) / 2;
}

TEST(ControlStyle, ButtonTitlesKeepClearOfTheirEdge) {
    for (const QString& text : {QStringLiteral("Пауза"), QStringLiteral("Установить и подключить"),
                               QStringLiteral("Удалить программу…"), QStringLiteral("Открыть Tavrin Kelvane")}) {
        SCOPED_TRACE(text.toStdString());
        QPushButton button(text);
        // The edge is drawn 1.5 inside the button: ten points or more stay between it and the title.
        EXPECT_GE(sideRoom(button.sizeHint().width(), button, text), 12);
        // A link draws no edge and keeps no more than Fusion's own room.
        QPushButton link(text);
        link.setFlat(true);
        EXPECT_LE(link.sizeHint().width(), std::max(80, link.fontMetrics().horizontalAdvance(text) + 12));
    }
    const QString text = QStringLiteral("Уведомления");
    QToolButton tool;
    tool.setText(text);
    tool.setIcon(QIcon(QPixmap(14, 14)));
    tool.setIconSize(QSize(14, 14));
    tool.setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    const int contents = tool.iconSize().width() + 4 + tool.fontMetrics().horizontalAdvance(text);
    EXPECT_GE(tool.sizeHint().width() - contents, 24);
    // A tab, raised only under the pointer, keeps Fusion's size.
    QToolButton tab;
    tab.setText(text);
    tab.setAutoRaise(true);
    EXPECT_LT(tab.sizeHint().width(), tab.fontMetrics().horizontalAdvance(text) + 24);
}

TEST(OffscreenCapture, AWrappingViewHeldToAWidthIsCapturedWhole) {
    QWidget view;
    view.setFixedWidth(220);
    auto* column = new QVBoxLayout(&view);
    column->setContentsMargins(16, 16, 16, 16);
    auto* text = new QLabel(QStringLiteral("Сейчас: Мак перегружен, CPU 100%, память 16.1 ГБ из 23.5 ГБ · свободно "
                                           "7.5 ГБ, и ещё несколько слов, чтобы строк стало три или больше"));
    text->setWordWrap(true);
    column->addWidget(text);
    const QImage image = TavrinDesign::OffscreenCapture::capture(view, {});
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(view.width(), 220);
    // Every wrapped line is inside the picture, not just the one the wide hint counts.
    EXPECT_GE(view.height(), 32 + text->heightForWidth(220 - 32));
    EXPECT_GE(text->height(), text->heightForWidth(text->width()));
}

}  // namespace
}  // namespace controlRoomTest
