/*
 * A button that asks a paired Mac for its screen and opens the system's VNC viewer on the port it
 * gets back, or shows an alert with the reason. A click runs `ask`, the peer's answer arrives in
 * `opened`, and `asking_` marks the time between, when the button is disabled and shows a spinner.
 * `refresh` derives the whole look from that flag and the link state, so it must run after either
 * changes. The peer is held weakly and may vanish at any time.
 */
#include "Tavrin_Kelvane/Macs/ScreenButton.hpp"

#include "Tavrin_Kelvane/Access/AccessSymbols.hpp"
#include "Tavrin_Kelvane/Queue/Spinner.hpp"

#include <QDesktopServices>
#include <QEvent>
#include <QIcon>
#include <QMessageBox>
#include <QUrl>

std::string ScreenButton::refusalText(std::optional<RemoteScreen::Refusal> refusal) {
    using Refusal = RemoteScreen::Refusal;
    // No reason given counts as unknown, and both end at the general text after the switch.
    switch (refusal.value_or(Refusal::unknown)) {
    case Refusal::notAllowed:
        return "Тот Mac не разрешил свой экран этому Mac. На нём: Tavrin Kelvane → Устройства и доступ → «Экран» у "
               "этого Mac.";
    case Refusal::sharingOff:
        return "На том Mac не запущен VNC-сервер. Включите его там на порту 5900.";
    case Refusal::busy: return "Экран того Mac уже открыт дважды. Закройте одно окно программы просмотра VNC.";
    case Refusal::unknown: break;
    }
    return "Тот Mac не ответил. Возможно, на нём Tavrin Kelvane старее 1.18.24.";
}

ScreenButton::ScreenButton(std::shared_ptr<Remote::MacPeer> peer, QWidget* parent)
    : QPushButton(QStringLiteral("Экран"), parent), peer_(std::move(peer)) {
    setToolTip(QString::fromUtf8(toolTipText));
    spinner_ = new Spinner(this);
    spinner_->hide();
    showLabel();
    connect(this, &QPushButton::clicked, this, [this] { ask(); });
    refresh();
}

void ScreenButton::showLabel() {
    const qreal ratio = devicePixelRatioF();
    setIcon(QIcon(AccessSymbols::picture("display", palette().color(QPalette::ButtonText), 14, ratio)));
    setIconSize(QSize(14, 14));
}

// While the indicator turns, the button keeps the room of its symbol and title.
QSize ScreenButton::sizeHint() const {
    const QSize own = QPushButton::sizeHint();
    // The hint was taken with the label on. If it was 90 by 28 and the empty button now wants 30
    // by 28, the result is 90 by 28, so the header does not shift.
    return asking_ ? own.expandedTo(labelHint_) : own;
}

void ScreenButton::refresh() {
    const std::shared_ptr<Remote::MacPeer> peer = peer_.lock();
    // A peer that is gone disables the button just as a dropped link does.
    setEnabled(!asking_ && peer && peer->state().kind == Remote::MacPeer::State::Kind::connected);
    setText(asking_ ? QString() : QStringLiteral("Экран"));
    if (asking_) setIcon(QIcon());
    else showLabel();
    spinner_->setVisible(asking_);
}

void ScreenButton::resizeEvent(QResizeEvent* event) {
    QPushButton::resizeEvent(event);
    spinner_->move((width() - spinner_->width()) / 2, (height() - spinner_->height()) / 2);
}

// A new palette or text size: the symbol drawn again, the room measured again.
void ScreenButton::changeEvent(QEvent* event) {
    QPushButton::changeEvent(event);
    // Skipped while asking, or the symbol would appear under the spinner; `refresh` draws it with
    // the current palette once the answer is in.
    if (!asking_ && (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)) showLabel();
}

void ScreenButton::ask() {
    const std::shared_ptr<Remote::MacPeer> peer = peer_.lock();
    if (!peer || asking_) return;
    // Measured before `asking_` is set and `refresh` empties the label; afterwards the natural
    // width would be lost.
    labelHint_ = sizeHint();
    asking_ = true;
    refresh();
    // The header may replace this button before the answer comes, and the answer is then dropped.
    QPointer<ScreenButton> self(this);
    // The peer answers once, on this thread.
    peer->openScreen([self](std::optional<std::uint16_t> port, std::optional<RemoteScreen::Refusal> refusal) {
        if (self) self->opened(port, refusal);
    });
}

void ScreenButton::opened(std::optional<std::uint16_t> port, std::optional<RemoteScreen::Refusal> refusal) {
    // Cleared before `refresh`, which would otherwise keep the spinner and the disabled state.
    asking_ = false;
    refresh();
    if (port) {
        // A viewer that cannot be started is not reported.
        QDesktopServices::openUrl(QUrl(QStringLiteral("vnc://127.0.0.1:%1").arg(*port)));
        return;
    }
    problem_ = refusalText(refusal);
    if (alert_) alert_->deleteLater();
    alert_ = new QMessageBox(QMessageBox::Warning, QStringLiteral("Экран"), QString::fromStdString(*problem_),
                             QMessageBox::NoButton, this);
    alert_->addButton(QStringLiteral("ОК"), QMessageBox::AcceptRole);
    // Keeps Qt from guessing whether the text is markup.
    alert_->setTextFormat(Qt::PlainText);
    alert_->setAttribute(Qt::WA_DeleteOnClose);
    connect(alert_, &QMessageBox::finished, this, [this] { problem_.reset(); });
    // Returns at once instead of running a nested event loop, so `problem_` stays set until the
    // alert finishes.
    alert_->open();
}
