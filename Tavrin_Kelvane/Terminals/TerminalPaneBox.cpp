/*
 * Draws and arranges a window's pane tree: the root view insets its child, split views divide the
 * space, and a box surrounds each pane's widget with a card, a header and a dimming overlay. State
 * is pushed in from outside through apply(), setFrames() and setBase(), while colours are read
 * from the panes when needed. A box's geometry is worked out in layoutContents(), which runs on a
 * resize and when apply() changes the frames or the header. Title and folder are read only when
 * the header is refreshed, so a change in them needs refreshHeader().
 */
#include "Tavrin_Kelvane/Terminals/TerminalPaneBox.hpp"

#include "Tavrin_Kelvane/Terminals/PaneDim.hpp"
#include "Tavrin_Kelvane/Terminals/TerminalPane.hpp"

#include <QDir>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

QColor paneColor(Rgb c, double alpha = 1.0) {
    QColor q(c.red, c.green, c.blue);
    q.setAlphaF(static_cast<float>(alpha));
    return q;
}

// With the home at "/home/u", "/home/u/src" becomes "~/src". The slash in the test keeps
// "/home/user2" from being taken for a folder inside it.
QString abbreviatedHome(const QString& path) {
    QString home = QDir::homePath();
    if (path == home) return "~";
    if (path.startsWith(home + "/")) return "~" + path.mid(home.size());
    return path;
}

// The dimming overlay: clicks pass through it to the pane below.
class DimView : public QWidget {
public:
    using QWidget::QWidget;
    QColor color;
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), color); }
};

}  // namespace

TerminalPaneBox::TerminalPaneBox(TerminalPane& pane, TerminalFrames frames) : pane_(pane), frames_(frames) {
    // The box becomes the Qt parent, so it deletes the pane's widget with itself unless the widget
    // is moved elsewhere first.
    pane_.widget()->setParent(this);
    title_ = new QLabel(this);
    title_->setTextFormat(Qt::RichText);
    title_->setLayoutDirection(Qt::LeftToRight);
    title_->hide();
    auto* dim = new DimView(this);
    dim->setAttribute(Qt::WA_TransparentForMouseEvents);
    dim->hide();
    dim_ = dim;
    setLayoutDirection(Qt::LeftToRight);
    layoutContents();
}

void TerminalPaneBox::resizeEvent(QResizeEvent*) { layoutContents(); }

void TerminalPaneBox::layoutContents() {
    QRect r = rect().adjusted(frames_.paneInsetX(), frames_.paneInsetY(), -frames_.paneInsetX(), -frames_.paneInsetY());
    if (showsHeader_) {
        // Only the top edge moves, so the header takes its room from the pane and the other three
        // margins stay.
        r.setTop(r.top() + TerminalFrames::headerHeight - frames_.paneInsetY() / 2);
        title_->setGeometry(frames_.paneInsetX(), 4, std::max(0, width() - 2 * frames_.paneInsetX()), 20);
    }
    pane_.widget()->setGeometry(r);
    // The overlay covers the whole box, header and margins included, and has to be raised above
    // the pane and the title to tint them.
    dim_->setGeometry(rect());
    dim_->raise();
}

void TerminalPaneBox::apply(bool focused, bool showsHeader, bool dimmed, TerminalFrames frames) {
    focused_ = focused;
    // Compared before the fields are overwritten; afterwards the old and new values could not be
    // told apart.
    bool relayout = frames.framesEnabled != frames_.framesEnabled || showsHeader != showsHeader_;
    frames_ = frames;
    showsHeader_ = showsHeader;
    title_->setVisible(showsHeader);
    if (relayout) layoutContents();
    dimmed_ = dimmed;
    // Computed at each call, even when not dimmed, so the overlay follows a change of scheme. The
    // cast relies on dim_ being the DimView made in the constructor.
    static_cast<DimView*>(dim_)->color =
        paneColor(pane_.backgroundColor(), PaneDim::alpha(paneColor(pane_.foregroundColor()), paneColor(pane_.backgroundColor())));
    dim_->setVisible(dimmed);
    // Comes after focused_ and showsHeader_ are set: the first picks the text's opacity and the
    // second decides whether anything is done.
    refreshHeader();
    update();
}

QString TerminalPaneBox::headerText() const {
    QString title = pane_.hostTitle.empty() ? QStringLiteral("Терминал") : QString::fromStdString(pane_.hostTitle);
    if (pane_.cwd) title += QStringLiteral("  ·  ") + abbreviatedHome(QString::fromStdString(*pane_.cwd));
    return title;
}

void TerminalPaneBox::refreshHeader() {
    if (!showsHeader_) return;
    Rgb fg = pane_.foregroundColor();
    QString title = pane_.hostTitle.empty() ? QStringLiteral("Терминал") : QString::fromStdString(pane_.hostTitle);
    // The label reads rich text, so title and folder are escaped or a "<" in them would be taken
    // as markup. Both places are filled by one arg() call, which leaves a "%2" inside the title
    // alone.
    QString html = QStringLiteral("<span style=\"font-weight:600; color:%1\">%2</span>")
                       .arg(paneColor(fg, focused_ ? 0.92 : 0.6).name(QColor::HexArgb), title.toHtmlEscaped());
    if (pane_.cwd) {
        html += QStringLiteral("<span style=\"color:%1\">  ·  %2</span>")
                    .arg(paneColor(fg, focused_ ? 0.6 : 0.4).name(QColor::HexArgb),
                         abbreviatedHome(QString::fromStdString(*pane_.cwd)).toHtmlEscaped());
    }
    QFont font = title_->font();
    font.setPixelSize(12);
    title_->setFont(font);
    title_->setText(html);
}

void TerminalPaneBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor bg = paneColor(pane_.backgroundColor()), fg = paneColor(pane_.foregroundColor());
    double border = frames_.framesEnabled ? (focused_ ? 1.5 : 1.0) : 0.0;
    // A pen is centred on its path, so the path moves in by half the width: 0.75 for the focused
    // 1.5 line, which keeps the whole stroke inside the widget.
    QRectF r = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    QPainterPath path;
    path.addRoundedRect(r, frames_.frameRadius(), frames_.frameRadius());
    p.fillPath(path, bg);
    if (border > 0) {
        QColor line = focused_ ? palette().color(QPalette::Highlight) : blendColor(bg, fg, 0.2);
        p.setPen(QPen(line, border));
        p.drawPath(path);
    }
}

// A press that reaches the box itself, such as one in the margin, focuses the pane; accepting it
// keeps it from going on to the parent.
void TerminalPaneBox::mousePressEvent(QMouseEvent* event) {
    pane_.widget()->setFocus(Qt::MouseFocusReason);
    event->accept();
}

namespace {

class DividerHandle : public QSplitterHandle {
public:
    DividerHandle(Qt::Orientation o, TerminalSplitView* parent) : QSplitterHandle(o, parent), view_(parent) {}
    void paintEvent(QPaintEvent*) override {
        if (view_->frames().framesEnabled) return;  // the window's colour shows between the cards
        TerminalPane* first = nullptr;
        // The search goes down through nested splits too, and the first box found lends its
        // colours to the whole divider.
        for (auto* box : view_->findChildren<TerminalPaneBox*>()) {
            first = &box->pane();
            break;
        }
        if (!first) return;
        QPainter(this).fillRect(rect(), blendColor(paneColor(first->backgroundColor()), paneColor(first->foregroundColor()), 0.2));
    }

private:
    TerminalSplitView* view_;
};

}  // namespace

// `vertical` speaks of the dividing line: panes side by side, which Qt calls a horizontal
// splitter.
TerminalSplitView::TerminalSplitView(bool vertical, TerminalFrames frames, QWidget* parent)
    : QSplitter(vertical ? Qt::Horizontal : Qt::Vertical, parent), frames_(frames) {
    setChildrenCollapsible(false);
    setHandleWidth(frames.dividerWidth());
    setLayoutDirection(Qt::LeftToRight);
}

// The handles ask frames() as they paint, so only their width has to be handed on.
void TerminalSplitView::setFrames(TerminalFrames frames) {
    frames_ = frames;
    setHandleWidth(frames.dividerWidth());
}

// QSplitter calls this when it needs a handle for a widget, so the handles are owned by the
// splitter.
QSplitterHandle* TerminalSplitView::createHandle() { return new DividerHandle(orientation(), this); }

// No pointer to the child is stored; the first widget among the Qt children is the answer, null
// when there is none.
QWidget* TerminalRootView::child() const {
    for (QObject* o : children())
        if (auto* w = qobject_cast<QWidget*>(o)) return w;
    return nullptr;
}

void TerminalRootView::setChild(QWidget* child) {
    child->setParent(this);
    // Changing the parent hides a widget, so it has to be shown again.
    child->show();
    layoutChildren();
}

void TerminalRootView::layoutChildren() {
    // The inset is the frame radius: at a radius of 8, an 800 by 600 view gives its child 784 by
    // 584. setFrames() only stores the frames, so a new inset takes effect at the next call of
    // this.
    int inset = frames_.frameRadius();
    for (QObject* o : children())
        if (auto* w = qobject_cast<QWidget*>(o)) w->setGeometry(rect().adjusted(inset, inset, -inset, -inset));
}

void TerminalRootView::setBase(QColor base) {
    base_ = base;
    update();
}

void TerminalRootView::resizeEvent(QResizeEvent*) { layoutChildren(); }

void TerminalRootView::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), base_); }
