/*
 * Shows the warning about a silent simulator service and carries both remedies along one
 * asynchronous path. A probe and a confirmed restart both go through `check`, which drops the old
 * outcome, marks the line busy and hands the call to `offThread`; the result comes back on the
 * line's own thread and becomes the outcome text. A restart starts in `askRestart`, which first
 * counts the users on a worker and then opens the confirmation. `busy_` ties these together: it
 * swaps the buttons for the progress bar and makes a second press do nothing.
 */
#include "Tavrin_Kelvane/Queue/SimulatorsDownLine.hpp"

#include "Platform/Paths.hpp"
#include "TavrinDesign/Foreground.hpp"
#include "TavrinDesign/ShortTime.hpp"
#include "TavrinDesign/StatusColors.hpp"
#include "TavrinDesign/TextStyle.hpp"
#include "Tavrin_Kelvane/MenuBar/BarSymbols.hpp"
#include "Tavrin_Kelvane/MenuBar/LinkButton.hpp"
#include "Tavrin_Kelvane/MenuBar/SymbolMark.hpp"
#include "Tavrin_Kelvane/Queue/SimulatorsDownText.hpp"
#include "VantorCore/Guard/SimulatorDevices.hpp"

#include <QApplication>
#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QThreadPool>
#include <QVBoxLayout>

#include <iostream>

namespace {

using namespace TavrinDesign;

// The buttons and the outcome start this far from the leading edge, under the text.
constexpr int underText = 22;

// Fills in only the calls the caller left empty, so one of them can be replaced while the others
// keep reaching the real service. Each default runs later on a worker thread and therefore
// captures nothing from the widget.
SimulatorsDownLine::Calls realWhereMissing(SimulatorsDownLine::Calls calls) {
    if (!calls.probe) calls.probe = [] { return SimHealth::check({}, true); };
    if (!calls.users) {
        calls.users = [](const std::vector<QueueTicket>& queue) {
            return SimService::users(queue,
                                     SimulatorDevices::simulatorNames(SimulatorDevices::devicesFolder(Paths::home())));
        };
    }
    if (!calls.restart) calls.restart = [] { return SimService::restart("owner"); };
    return calls;
}

// Drawn by itself, its words in their own order in either direction ("Перезапустить…"
// keeps its ellipsis at the end in a right-to-left window).
QPushButton* linkButton(const char* title, const char* tooltip, QWidget* parent) {
    auto* button = new LinkButton(QString::fromUtf8(title), parent);
    button->setToolTip(QString::fromUtf8(tooltip));
    return button;
}

}  // namespace

SimulatorsDownLine::SimulatorsDownLine(QWidget* parent, Calls calls)
    : QWidget(parent), calls_(realWhereMissing(std::move(calls))) {
    setToolTip(QString::fromUtf8(SimulatorsDownText::lineTooltip));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);

    auto* top = new QHBoxLayout();
    top->setSpacing(6);
    // The icon's colour is fixed when it is set, so `recolor` has to set it again when the palette
    // changes.
    symbol_ = new SymbolMark(BarSymbols::warning, StatusColors::orange.resolved(*this), 16, this);
    top->addWidget(symbol_, 0, Qt::AlignTop);
    headline_ = new QLabel(this);
    headline_->setTextFormat(Qt::PlainText);
    headline_->setWordWrap(true);
    top->addWidget(headline_, 1);
    column->addLayout(top);

    auto* actions = new QHBoxLayout();
    // Kept so that `alignLeading` can move this row's indent to the other side when the direction
    // changes.
    indented_[0] = actions;
    actions->setSpacing(12);
    probeButton_ = linkButton(SimulatorsDownText::probeTitle, SimulatorsDownText::probeTooltip, this);
    restartButton_ = linkButton(SimulatorsDownText::restartTitle, SimulatorsDownText::restartTooltip, this);
    progress_ = new QProgressBar(this);
    progress_->setRange(0, 0);  // under way, for as long as it takes
    progress_->setTextVisible(false);
    progress_->setFixedSize(48, 8);
    progress_->setAccessibleName(QStringLiteral("Идёт проверка"));
    progress_->hide();
    actions->addWidget(probeButton_, 0, Qt::AlignVCenter);
    actions->addWidget(restartButton_, 0, Qt::AlignVCenter);
    actions->addWidget(progress_, 0, Qt::AlignVCenter);
    actions->addStretch(1);
    column->addLayout(actions);

    afterLabel_ = new QLabel(this);
    afterLabel_->setTextFormat(Qt::PlainText);
    afterLabel_->setWordWrap(true);
    afterLabel_->setFont(fontOfSize(font(), scaledPoints(TextStyle::callout, font())));
    afterLabel_->hide();
    auto* outcome = new QHBoxLayout();
    indented_[1] = outcome;
    outcome->addWidget(afterLabel_);
    column->addLayout(outcome);

    // Both need the labels, the symbol and the two indented rows to exist, so they come after the
    // layout is built. `changeEvent` repeats them for later changes.
    recolor();
    alignLeading();
    connect(probeButton_, &QPushButton::clicked, this, &SimulatorsDownLine::probe);
    connect(restartButton_, &QPushButton::clicked, this, &SimulatorsDownLine::askRestart);
    // Gives the headline a text before the caller supplies real values; with no `since` it carries
    // no time.
    setValues(SimHealth(), {});
}

void SimulatorsDownLine::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) recolor();
    if (event->type() == QEvent::LayoutDirectionChange) alignLeading();
}

// Aligns the texts and indents the rows for the present layout direction. `Qt::AlignAbsolute`
// stops Qt from mirroring left and right again, since the side is already picked here.
void SimulatorsDownLine::alignLeading() {
    // Texts start at the leading edge whatever their own direction.
    const Qt::Alignment leading =
        Qt::AlignAbsolute | (layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft);
    headline_->setAlignment(leading | Qt::AlignVCenter);
    afterLabel_->setAlignment(leading | Qt::AlignVCenter);
    // Layout margins are not mirrored: the indent goes on the leading side by hand.
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    // Left to right the margins are 22 on the left and 0 on the right; right to left they are 0
    // and 22.
    for (QHBoxLayout* row : indented_)
        row->setContentsMargins(rightToLeft ? 0 : underText, 0, rightToLeft ? underText : 0, 0);
}

void SimulatorsDownLine::recolor() {
    symbol_->setColor(StatusColors::orange.resolved(*this));
    QPalette secondary = afterLabel_->palette();
    secondary.setColor(QPalette::WindowText, secondaryForeground(palette()));
    afterLabel_->setPalette(secondary);
}

// Updates the headline and keeps a copy of the tickets for the next count of users. A call under
// way and the outcome on show are left as they are, so this can be called at any moment on the
// line's thread.
void SimulatorsDownLine::setValues(const SimHealth& health, const std::vector<QueueTicket>& queue) {
    queue_ = queue;
    QString since;
    if (health.since) {
        // The instant passes through milliseconds since the epoch into a `QDateTime`, which gives
        // the local time of day.
        const QDateTime at = QDateTime::fromMSecsSinceEpoch(
            std::chrono::duration_cast<std::chrono::milliseconds>(health.since->time_since_epoch()).count());
        since = TavrinDesign::shortTimeText(at.time());
    }
    headline_->setText(QString::fromStdString(SimulatorsDownText::headline(since.toStdString())));
    headline_->setAccessibleName(headline_->text());
}

// Runs `work` on the global thread pool and brings its result, or the text of its exception, back
// to the thread that called this. Exactly one of `done` and `failed` then runs, provided the line
// still exists. `work` must not touch the widget, as it may outlast it.
template <class Result>
void SimulatorsDownLine::offThread(std::function<Result()> work, std::function<void(Result)> done) {
    // The relay outlives the line when the line goes first, so the worker always has
    // somewhere to hand its result; it goes once the result is in.
    auto* relay = new QObject();
    // Made here, on the line's own thread, and tested only in the queued call below. The line
    // cannot be destroyed between that test and the use of `this`, because both happen on the
    // thread that owns it.
    QPointer<SimulatorsDownLine> line(this);
    auto finished = [this, relay, line, done](std::optional<Result> result, std::string error) {
        // The relay belongs to the calling thread, so a queued call on it runs there, where
        // widgets may be changed. Aiming at the line itself would need a pointer the worker cannot
        // know to be alive.
        QMetaObject::invokeMethod(
            relay,
            [this, relay, line, done, result, error] {
                relay->deleteLater();
                if (!line) return;
                if (result) done(*result);
                else failed(error);
            },
            Qt::QueuedConnection);
    };
    QThreadPool::globalInstance()->start([work, finished] {
        try {
            // An empty error goes with a result and an empty result goes with an error; the queued
            // call chooses between them by the result alone.
            finished(work(), {});
        } catch (const std::exception& e) {
            finished(std::nullopt, e.what());
        }
    });
}

// The shared path of a probe and a restart. The earlier outcome is cleared before the call starts,
// so a call that throws leaves no outcome on show rather than an outdated one.
void SimulatorsDownLine::check(std::function<SimHealth()> call) {
    setBusy(true);
    setAfter(std::nullopt);
    offThread<SimHealth>(std::move(call), [this](SimHealth health) {
        setBusy(false);
        setAfter(QString::fromStdString(SimulatorsDownText::outcome(health)));
    });
}

void SimulatorsDownLine::probe() {
    if (!busy_) check(calls_.probe);
}

// Counts the users before asking, so that the confirmation can name them. The line is busy only
// during the count: it is released before the box opens, and `check` marks it busy again if the
// owner agrees.
void SimulatorsDownLine::askRestart() {
    if (busy_) return;
    setBusy(true);
    // Copied into locals so that the worker holds its own data: `setValues` may replace `queue_`
    // meanwhile, or the line may go.
    auto users = calls_.users;
    auto queue = queue_;
    offThread<SimService::Users>([users, queue] { return users(queue); },
                                 [this](SimService::Users found) {
                                     setBusy(false);
                                     showConfirmation(found);
                                 });
}

// Opens the confirmation without blocking; the answer arrives through the button's signal. The box
// deletes itself on closing, and its `destroyed` signal resets `confirmation_` so that no stale
// pointer remains.
void SimulatorsDownLine::showConfirmation(const SimService::Users& users) {
    auto* box = new QMessageBox(this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(QMessageBox::Warning);
    box->setText(QString::fromUtf8(SimulatorsDownText::confirmTitle));
    box->setInformativeText(QString::fromStdString(SimulatorsDownText::confirmation(users)));
    QPushButton* restart =
        box->addButton(QString::fromUtf8(SimulatorsDownText::confirmAction), QMessageBox::DestructiveRole);
    // Cancel is the default, so pressing Return does not restart a service that others are using.
    box->setDefaultButton(box->addButton(QStringLiteral("Отмена"), QMessageBox::RejectRole));
    connect(restart, &QPushButton::clicked, this, [this] { check(calls_.restart); });
    connect(box, &QObject::destroyed, this, [this] { confirmation_ = nullptr; });
    confirmation_ = box;
    box->open();
}

// The buttons and the progress bar trade places here and nowhere else, which keeps what is shown
// in step with `busy_`.
void SimulatorsDownLine::setBusy(bool busy) {
    busy_ = busy;
    probeButton_->setVisible(!busy);
    restartButton_->setVisible(!busy);
    progress_->setVisible(busy);
}

// No value hides the label, so the line takes no room for an outcome it does not have.
void SimulatorsDownLine::setAfter(std::optional<QString> after) {
    after_ = std::move(after);
    afterLabel_->setText(after_.value_or(QString()));
    afterLabel_->setVisible(after_.has_value());
}

// Releases the line first so that the buttons return and the owner can try again. When the count
// of users fails, no confirmation opens and an earlier outcome stays on show.
void SimulatorsDownLine::failed(const std::string& what) {
    setBusy(false);
    QApplication::beep();
    std::cerr << "tavrin-kelvane: the simulator service could not be reached: " << what << "\n";
}
