#include "Tavrin_Kelvane/LoadStatus/KelvaneSlots.hpp"

#include "TavrinDesign/Reading.hpp"
#include "TavrinDesign/SegmentBar.hpp"
#include "TavrinDesign/TextStyle.hpp"
#include "Tavrin_Kelvane/MenuBar/SecondaryLabel.hpp"

#include <QEvent>
#include <QFontMetrics>
#include <QStyle>

#include <algorithm>
#include <cmath>

using namespace TavrinDesign;

namespace {

constexpr int barAboveBaseline = 4;  // the bar's middle sits this far above the number's baseline

}  // namespace

KelvaneSlots::KelvaneSlots(int free, int total, TavrinTokens::Reading size, QWidget* parent)
    : QWidget(parent), counts_(SlotsShown::of(free, total)), size_(size),
      caption_(new SecondaryLabel(QStringLiteral("Свободно для задач ИИ"), this)) {
    TavrinDesign::enableAccessibleElements();
    setAccessibleName(caption_->text());
    caption_->setFont(fontOfStyle(font(), TextStyle::subheadline));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    rebuild();
}

void KelvaneSlots::setSlots(int free, int total) {
    const SlotsShown::Counts counts = SlotsShown::of(free, total);
    if (counts == counts_) return;
    counts_ = counts;
    rebuild();
}

QString KelvaneSlots::accessibleValueText() const { return QStringLiteral("%1 из %2").arg(counts_.free).arg(counts_.total); }

void KelvaneSlots::rebuild() {
    delete reading_;
    delete bar_;
    reading_ = new TavrinReading(std::nullopt, QString::number(counts_.free), QStringLiteral("из %1").arg(counts_.total),
                                 size_, this);
    bar_ = new TavrinSegmentBar(QStringLiteral("Занято мест"),
                                TavrinMeasure(counts_.used, {0, static_cast<double>(counts_.total)}),
                                SlotsShown::segments(counts_), TavrinTokens::accent(TavrinTokens::App::kelvane), this);
    reading_->show();
    bar_->show();
    updateGeometry();
    place();
}

int KelvaneSlots::pairWidth() const { return reading_->sizeHint().width() + spacing + SlotsShown::barWidth(counts_); }

bool KelvaneSlots::captionBeside(int width) const {
    return width >= pairWidth() + spacing + caption_->sizeHint().width();
}

KelvaneSlots::Placement KelvaneSlots::placement(int width) const {
    const QSize reading = reading_->sizeHint();
    const int baseline = static_cast<int>(std::lround(reading_->firstBaseline()));
    const int barHeight = bar_->sizeHint().height();
    const QSize caption = caption_->sizeHint();
    const int captionAscent = QFontMetrics(caption_->font()).ascent();
    const int barX = reading.width() + spacing;

    // Everything hangs from the number's baseline; then the whole is moved down so
    // nothing starts above the top.
    Placement at{QRect(QPoint(0, 0), reading),
                 QRect(barX, baseline - barAboveBaseline - barHeight / 2, SlotsShown::barWidth(counts_), barHeight),
                 QRect()};
    if (captionBeside(width)) {
        at.caption = QRect(QPoint(barX + at.bar.width() + spacing, baseline - captionAscent), caption);
    }
    const int top = std::min({at.reading.top(), at.bar.top(), at.caption.isNull() ? 0 : at.caption.top()});
    at.reading.translate(0, -top);
    at.bar.translate(0, -top);
    at.caption.translate(0, -top);
    if (at.caption.isNull()) {
        at.caption = QRect(QPoint(0, std::max(at.reading.bottom(), at.bar.bottom()) + 1 + columnSpacing), caption);
    }
    return at;
}

int KelvaneSlots::heightForWidth(int width) const {
    const Placement at = placement(width);
    return std::max({at.reading.bottom(), at.bar.bottom(), at.caption.bottom()}) + 1;
}

QSize KelvaneSlots::sizeHint() const {
    const int width = pairWidth() + spacing + caption_->sizeHint().width();
    return {width, heightForWidth(width)};
}

QSize KelvaneSlots::minimumSizeHint() const {
    const int width = std::max(pairWidth(), caption_->minimumSizeHint().width());
    return {width, heightForWidth(width)};
}

void KelvaneSlots::place() {
    const Placement at = placement(width());
    const auto visual = [this](const QRect& box) { return QStyle::visualRect(layoutDirection(), rect(), box); };
    reading_->setGeometry(visual(at.reading));
    bar_->setGeometry(visual(at.bar));
    caption_->setGeometry(visual(at.caption));
}

void KelvaneSlots::resizeEvent(QResizeEvent* event) {
    place();
    QWidget::resizeEvent(event);
}

void KelvaneSlots::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        caption_->setFont(fontOfStyle(font(), TextStyle::subheadline));
        updateGeometry();
        place();
    }
    if (event->type() == QEvent::LayoutDirectionChange) place();
    QWidget::changeEvent(event);
}
