#include "Tavrin_Kelvane/Windows/SheetOverlay.hpp"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int topGap = 24;
constexpr int radius = 10;

// The panel's frame: the window colour with a hairline edge.
class PanelFrame : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
        painter.fillPath(shape, palette().color(QPalette::Window));
        QColor edge = palette().color(QPalette::WindowText);
        edge.setAlphaF(0.18);
        painter.setPen(QPen(edge, 1));
        painter.drawPath(shape);
    }
};

}  // namespace

SheetOverlay::SheetOverlay(QWidget& window, QWidget* panel) : QWidget(&window), panel_(panel) {
    setAttribute(Qt::WA_DeleteOnClose);
    frame_ = new PanelFrame(this);
    auto* layout = new QVBoxLayout(frame_);
    layout->setContentsMargins(1, 1, 1, 1);
    panel->setParent(frame_);
    layout->addWidget(panel);
    window.installEventFilter(this);
    frame_->installEventFilter(this);
    place();
    show();
    raise();
    focusPanel();
}

// The panel's height for its width, as its wrapped texts need it, within the window.
void SheetOverlay::place() {
    QWidget* window = parentWidget();
    setGeometry(window->rect());
    const QSize size = frame_->sizeHint();
    const int width = std::min(size.width(), std::max(0, this->width() - 2 * topGap));
    const int needed = frame_->hasHeightForWidth() ? std::max(frame_->heightForWidth(width), frame_->minimumSizeHint().height())
                                                   : size.height();
    frame_->setGeometry((this->width() - width) / 2, topGap, width, std::min(needed, height() - 2 * topGap));
}

// The window's new size, and the panel's: a line shown or hidden in it.
bool SheetOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) place();
    // The panel's content changed (a step, a text, a control shown or hidden).
    if (watched == frame_ && event->type() == QEvent::LayoutRequest) place();
    return QWidget::eventFilter(watched, event);
}

bool SheetOverlay::takesFocus(const QWidget& widget) const {
    return isAncestorOf(&widget) && widget.isVisibleTo(this) && widget.isEnabled() &&
           (widget.focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
}

// The panel's default button, else its first control; a panel that wants another one
// gives it the focus once the overlay is up.
void SheetOverlay::focusPanel() {
    QWidget* chosen = nullptr;
    for (QPushButton* button : findChildren<QPushButton*>()) {
        if (button->isDefault() && takesFocus(*button)) {
            chosen = button;
            break;
        }
    }
    for (QWidget* w = nextInFocusChain(); !chosen && w != this; w = w->nextInFocusChain())
        if (takesFocus(*w)) chosen = w;
    if (chosen) chosen->setFocus(Qt::OtherFocusReason);
}

// Tab and Shift+Tab go round the panel's controls and never on to the window behind.
bool SheetOverlay::focusNextPrevChild(bool next) {
    QWidget* from = window()->focusWidget();
    if (!from || !isAncestorOf(from)) from = this;
    for (QWidget* w = next ? from->nextInFocusChain() : from->previousInFocusChain(); w != from;
         w = next ? w->nextInFocusChain() : w->previousInFocusChain()) {
        if (takesFocus(*w)) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            break;
        }
    }
    return true;
}

void SheetOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor scrim = palette().color(QPalette::WindowText);
    scrim.setAlphaF(0.12);
    painter.fillRect(rect(), scrim);
}

// The layer takes the click: nothing behind the panel is reached and the panel stays.
void SheetOverlay::mousePressEvent(QMouseEvent* event) { event->accept(); }
