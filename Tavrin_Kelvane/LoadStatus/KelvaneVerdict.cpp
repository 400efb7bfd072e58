#include "Tavrin_Kelvane/LoadStatus/KelvaneVerdict.hpp"

#include "TavrinDesign/Foreground.hpp"
#include "TavrinDesign/StyledRunsLabel.hpp"
#include "TavrinDesign/WritingDirection.hpp"
#include "Tavrin_Kelvane/LoadStatus/LaneWords.hpp"
#include "Tavrin_Kelvane/LoadStatus/VerdictText.hpp"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>

#include <cmath>

KelvaneVerdict::KelvaneVerdict(int lane, std::optional<QString> cause, std::optional<Date> since, const QFont& font,
                               QWidget* parent)
    : QWidget(parent), lane_(lane), detail_(VerdictText::detail(cause, since)), text_(new TavrinDesign::StyledRunsLabel(this)) {
    TavrinDesign::enableAccessibleElements();
    setFont(font);
    auto* row = new QHBoxLayout(this);
    row->setSpacing(0);
    row->addWidget(text_, 1);
    placeText();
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

// The symbol stands at the leading edge and the text right beside it, whatever the
// direction of the text itself.
void KelvaneVerdict::placeText() {
    const int beside = symbolSide() + spacing;
    if (TavrinDesign::runsFromRight(*this)) layout()->setContentsMargins(0, 0, beside, 0);
    else layout()->setContentsMargins(beside, 0, 0, 0);
    text_->setAlignment(TavrinDesign::leadingEdge(layoutDirection()) | Qt::AlignTop);
}

void KelvaneVerdict::refresh() {
    std::vector<TavrinDesign::StyledRunsLabel::Run> runs{
        {LaneWords::title(lane_), true, QColor(TavrinDesign::primaryForeground(palette()).rgb())}};
    if (!detail_.isEmpty()) {
        runs.push_back({QString(QChar::Nbsp) + u' ', false, QColor()});
        runs.push_back({detail_, false, TavrinDesign::secondaryForeground(palette())});
    }
    text_->setRuns(std::move(runs));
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
        const double x = TavrinDesign::runsFromRight(*this) ? width() - side : 0;
        painter.fillPath(TavrinDesign::symbolPath(LaneWords::symbol(lane_), QRectF(x, top, side, side)),
                         LaneWords::color(lane_).resolved(palette()));
    });
}

void KelvaneVerdict::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) refresh();
    if ((event->type() == QEvent::FontChange || event->type() == QEvent::LayoutDirectionChange) && layout() != nullptr) {
        placeText();
        symbol_.invalidate();
        update();
    }
    QWidget::changeEvent(event);
}
