#include "Tavrin_Kelvane/LoadStatus/KelvaneVerdict.hpp"

#include "TavrinDesign/Foreground.hpp"
#include "TavrinDesign/KeptWidgets.hpp"
#include "Tavrin_Kelvane/LoadStatus/LaneWords.hpp"
#include "Tavrin_Kelvane/LoadStatus/VerdictText.hpp"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include <cmath>

KelvaneVerdict::KelvaneVerdict(int lane, std::optional<QString> cause, std::optional<Date> since, const QFont& font,
                               QWidget* parent)
    : QWidget(parent), lane_(lane), detail_(VerdictText::detail(cause, since)), text_(new TavrinDesign::KeptLabel(this)) {
    TavrinDesign::enableAccessibleElements();
    setFont(font);
    text_->setTextFormat(Qt::RichText);
    text_->setWordWrap(true);
    text_->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(symbolSide() + spacing, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(text_, 1);
    refresh();
}

void KelvaneVerdict::setVerdict(int lane, std::optional<QString> cause, std::optional<Date> since) {
    QString detail = VerdictText::detail(cause, since);
    if (lane == lane_ && detail == detail_) return;
    lane_ = lane;
    detail_ = std::move(detail);
    refresh();
}

QString KelvaneVerdict::text() const { return VerdictText::line(lane_, detail_); }

int KelvaneVerdict::symbolSide() const { return QFontMetrics(font()).ascent(); }

void KelvaneVerdict::refresh() {
    const QString title = LaneWords::title(lane_).toHtmlEscaped();
    const QString primary = TavrinDesign::primaryForeground(palette()).name();
    QString html = QStringLiteral("<span style=\"font-weight:600; color:%1\">%2</span>").arg(primary, title);
    if (!detail_.isEmpty()) {
        const QString secondary = TavrinDesign::secondaryForeground(palette()).name(QColor::HexArgb);
        html += QStringLiteral("&nbsp; <span style=\"color:%1\">%2</span>").arg(secondary, detail_.toHtmlEscaped());
    }
    text_->setText(html);
    setAccessibleName(text());
    symbol_.invalidate();
    update();
}

void KelvaneVerdict::paintEvent(QPaintEvent*) {
    symbol_.paint(*this, [this](QPainter& painter) {
        painter.setRenderHint(QPainter::Antialiasing);
        const int side = symbolSide();
        // Level with the first line of the text.
        const QFontMetrics metrics(font());
        const double top = (metrics.height() - side) / 2.0;
        const double x = layoutDirection() == Qt::RightToLeft ? width() - side : 0;
        painter.fillPath(TavrinDesign::symbolPath(LaneWords::symbol(lane_), QRectF(x, top, side, side)),
                         LaneWords::color(lane_).resolved(palette()));
    });
}

void KelvaneVerdict::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) refresh();
    if (event->type() == QEvent::FontChange && layout() != nullptr) {
        layout()->setContentsMargins(symbolSide() + spacing, 0, 0, 0);
        symbol_.invalidate();
        update();
    }
    QWidget::changeEvent(event);
}
