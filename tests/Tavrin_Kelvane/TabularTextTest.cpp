// Text with tabular digits reads the same in a right-to-left window (a volume row in
// Hebrew) as in a left-to-right one: every space stays where the text has it.

#include "Tavrin_Kelvane/MenuBar/TabularText.hpp"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace tabularTextTest {
namespace {

QImage drawn(const QString& text, Qt::LayoutDirection direction) {
    const QFontMetricsF metrics(QApplication::font());
    QImage image(static_cast<int>(TabularText::width(text, metrics)) + 20, static_cast<int>(metrics.height()) + 4,
                 QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(QApplication::font());
    painter.setPen(Qt::black);
    painter.setLayoutDirection(direction);
    TabularText::draw(painter, QPointF(4, metrics.ascent() + 2), text);
    EXPECT_EQ(painter.layoutDirection(), direction) << "the painter's direction is given back";
    return image;
}

TEST(TabularText, DrawsTheSameInEitherDirection) {
    for (const QString& text : {QStringLiteral("12.3 ГБ из 32.0 ГБ · свободно 3.7 ГБ"), QStringLiteral(" ГБ "),
                               QStringLiteral("свободно 3.7 ГБ")}) {
        EXPECT_EQ(drawn(text, Qt::RightToLeft), drawn(text, Qt::LeftToRight)) << text.toStdString();
    }
}

}  // namespace
}  // namespace tabularTextTest
