#include "Tavrin_Kelvane/MonitorWindow/Cards/Ring.hpp"

#include "TavrinDesign/DesignTokens.hpp"
#include "TavrinDesign/Dial.hpp"
#include "TavrinDesign/TextStyle.hpp"
#include "Tavrin_Kelvane/MenuBar/SecondaryLabel.hpp"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace Cards {

using namespace TavrinDesign;

namespace {

TavrinMeasure measureOf(double value) { return TavrinMeasure(ringFraction(value) * 100, {0, 100}, QStringLiteral("%")); }

}  // namespace

double ringFraction(double value) {
    if (std::isnan(value) || value < 0) return 0;
    return std::min(value, 1.0);
}

Ring::Ring(int size, QWidget* parent) : QWidget(parent), size_(size) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(2);
    caption_ = new SecondaryLabel(QString(), this);
    caption_->setFont(fontOfStyle(font(), TextStyle::caption2));
    caption_->setAlignment(Qt::AlignHCenter);
    caption_->hide();
    stack->addWidget(caption_, 0, Qt::AlignHCenter);
}

void Ring::set(double value, const QString& text, const std::optional<QString>& caption) {
    if (!dial_) {
        // Made with its first value, so a new ring shows it at once; later values glide.
        dial_ = new TavrinDial(QString(), measureOf(value), TavrinTokens::accent(TavrinTokens::App::kelvane), false,
                               [this] {
                                   text_ = new QLabel;
                                   text_->setAlignment(Qt::AlignCenter);
                                   return text_;
                               },
                               this);
        dial_->setFixedSize(size_, size_);
        static_cast<QVBoxLayout*>(layout())->insertWidget(0, dial_, 0, Qt::AlignHCenter);
    } else if (dial_->measure() != measureOf(value)) {
        dial_->setMeasure(measureOf(value));
    }
    text_->setText(text);
    text_->setFont(textFont(text));
    caption_->setText(caption.value_or(QString()));
    caption_->setVisible(caption.has_value());
    setAccessibleName(caption.value_or(QString()));
    setAccessibleDescription(text);
}

double Ring::shownFraction() const { return dial_ ? dial_->measure().fraction() : 0; }
QString Ring::text() const { return text_ ? text_->text() : QString(); }
std::optional<QString> Ring::caption() const {
    if (caption_->isHidden()) return std::nullopt;
    return caption_->text();
}
int Ring::textPoints() const { return size_ >= largeTextFrom ? 18 : 12; }

QFont Ring::textFont(const QString& text) const {
    // Design points, as every text of the design system is sized; a text wider than the
    // room inside the ticks, less 2 px of gap on either side, is made smaller until it fits there.
    QFont font = fontOfSize(QFontDatabase::systemFont(QFontDatabase::FixedFont), textPoints());
    font.setWeight(QFont::Medium);
    const double room = size_ * innerRoom - 4;
    const double wide = QFontMetricsF(font).horizontalAdvance(text);
    if (!(wide > room)) return font;
    // Widths do not follow the size exactly (glyphs snap to whole pixels): scaled down,
    // then stepped down until the text fits.
    font.setPointSizeF(font.pointSizeF() * room / wide);
    while (font.pointSizeF() > 4 && QFontMetricsF(font).horizontalAdvance(text) > room)
        font.setPointSizeF(font.pointSizeF() - 0.25);
    return font;
}

}  // namespace Cards
