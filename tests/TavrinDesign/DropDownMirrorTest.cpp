// A drop-down in right to left is the mirror image of one in left to right: its text as
// far from the leading edge of its frame, its arrow as far from the trailing edge,
// measured in the picture as the documentation draws it.

#include "Renders.hpp"

#include <QComboBox>
#include <QHBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace dropDownMirrorTest {
namespace {

struct Picture {
    QImage withText;
    QImage arrowOnly;
};

// One drop-down `width` wide in a window of that direction, with `text` and without.
Picture picture(Qt::LayoutDirection direction, const QString& text, int width, double scale) {
    Picture out;
    for (const bool shown : {true, false}) {
        QWidget window;
        window.setLayoutDirection(direction);
        auto* row = new QHBoxLayout(&window);
        row->setContentsMargins(10, 10, 10, 10);
        auto* box = new QComboBox;
        if (shown) box->addItem(text);
        box->setFixedWidth(width);
        row->addWidget(box);
        row->addStretch();
        TavrinDesign::CaptureOptions options =
            TavrinDesignTest::testCapture(window, QSize(width + 40, box->sizeHint().height() + 20));
        options.scale = scale;
        (shown ? out.withText : out.arrowOnly) =
            TavrinDesignTest::picture(window, options).convertToFormat(QImage::Format_ARGB32);
    }
    return out;
}

// Where the frame, the text's ink and the arrow stand, in pixels of the picture.
struct Layout {
    TavrinDesignTest::InkSpan frame, text, arrow;
    // From the frame's leading edge to the text, from its trailing edge to the arrow.
    int textInset = 0;
    int arrowInset = 0;
};

Layout measure(const Picture& picture, Qt::LayoutDirection direction, double scale) {
    using TavrinDesignTest::sameColour;
    const QImage& with = picture.withText;
    const QImage& without = picture.arrowOnly;
    const int middle = with.height() / 2;
    const QColor window = with.pixelColor(0, middle);
    Layout layout;
    layout.frame = TavrinDesignTest::inkSpan(with, middle, middle + 1, [&](QColor c) { return !sameColour(c, window, 2); });
    // The text is what the picture without it lacks.
    for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x) {
            if (sameColour(with.pixelColor(x, y), without.pixelColor(x, y), 2)) continue;
            if (layout.text.left < 0 || x < layout.text.left) layout.text.left = x;
            layout.text.right = std::max(layout.text.right, x);
        }
    // The arrow is what stands out of the panel's fill inside the frame's stroke, in the
    // rows around the middle (clear of the frame's rounded corners).
    const int centre = (layout.frame.left + layout.frame.right) / 2;
    const int fill = qGray(without.pixel(centre, middle));
    const int reach = static_cast<int>(std::ceil(4 * scale));
    const int stroke = static_cast<int>(std::ceil(2 * scale));
    for (int y = middle - reach; y <= middle + reach; ++y)
        for (int x = layout.frame.left + stroke; x <= layout.frame.right - stroke; ++x) {
            if (std::abs(qGray(without.pixel(x, y)) - fill) < 40) continue;
            if (layout.arrow.left < 0 || x < layout.arrow.left) layout.arrow.left = x;
            layout.arrow.right = std::max(layout.arrow.right, x);
        }
    const bool leftToRight = direction == Qt::LeftToRight;
    layout.textInset = leftToRight ? layout.text.left - layout.frame.left : layout.frame.right - layout.text.right;
    layout.arrowInset = leftToRight ? layout.frame.right - layout.arrow.right : layout.arrow.left - layout.frame.left;
    return layout;
}

std::string describe(const Layout& l) {
    return "frame " + std::to_string(l.frame.left) + ".." + std::to_string(l.frame.right) + ", text " +
           std::to_string(l.text.left) + ".." + std::to_string(l.text.right) + ", arrow " +
           std::to_string(l.arrow.left) + ".." + std::to_string(l.arrow.right);
}

TEST(ControlStyle, ADropDownInRightToLeftIsTheMirrorImageOfOneInLeftToRight) {
    // Texts the pictures' drop-downs show, and a Hebrew one; an even and an odd width;
    // the pictures' pixel ratio and a dense screen's.
    for (const QString& text : {QStringLiteral("Нет"), QStringLiteral("10 мин"), QStringLiteral("2"),
                               QStringLiteral("Авто"), QStringLiteral("אוטומטי")}) {
        for (const int width : {98, 99}) {
            for (const double scale : {1.0, 2.0}) {
                SCOPED_TRACE(text.toStdString() + ", " + std::to_string(width) + " wide, scale " + std::to_string(scale));
                const Layout ltr = measure(picture(Qt::LeftToRight, text, width, scale), Qt::LeftToRight, scale);
                const Layout rtl = measure(picture(Qt::RightToLeft, text, width, scale), Qt::RightToLeft, scale);
                ASSERT_FALSE(ltr.frame.empty() || ltr.text.empty() || ltr.arrow.empty()) << describe(ltr);
                ASSERT_FALSE(rtl.frame.empty() || rtl.text.empty() || rtl.arrow.empty()) << describe(rtl);
                // The text stands at the arrow's other side in both.
                EXPECT_LT(ltr.text.left, ltr.arrow.left) << describe(ltr);
                EXPECT_GT(rtl.text.right, rtl.arrow.right) << describe(rtl);
                // The frame is as wide; the text keeps the same room from the leading
                // edge and the arrow from the trailing one, within a drawing unit: the
                // glyph at the leading edge is another one (the word's first letter in left
                // to right, its last in right to left) and its side bearing differs.
                const int unit = static_cast<int>(std::lround(scale));
                EXPECT_EQ(rtl.frame.right - rtl.frame.left, ltr.frame.right - ltr.frame.left);
                EXPECT_LE(std::abs(rtl.textInset - ltr.textInset), unit) << describe(ltr) << " | " << describe(rtl);
                EXPECT_LE(std::abs(rtl.arrowInset - ltr.arrowInset), unit) << describe(ltr) << " | " << describe(rtl);
            }
        }
    }
}

}  // namespace
}  // namespace dropDownMirrorTest
