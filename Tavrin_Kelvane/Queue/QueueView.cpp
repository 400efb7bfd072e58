/*
 * Builds a scroll area of three parts once (the current queue, the simulators, the finished jobs)
 * and afterwards only feeds it new data. Monitor changes go through refreshLater, which folds a
 * burst into one refresh on a later turn of the event loop, while showing the view refreshes at
 * once and forces the history to be read. A refresh hands the queue and devices to their widgets,
 * decides whether the stored history is due, and passes the finished rows to setFinished. That
 * last step replaces row widgets only when the rows differ, so frequent publishes stay cheap.
 */
#include "Tavrin_Kelvane/Queue/QueueView.hpp"

#include "Platform/Clock.hpp"
#include "Tavrin_Kelvane/Monitor/Monitor.hpp"
#include "Tavrin_Kelvane/Queue/CoreFailure.hpp"
#include "Tavrin_Kelvane/Queue/QueueSection.hpp"
#include "Tavrin_Kelvane/Queue/QueueWidgets.hpp"
#include "Tavrin_Kelvane/Queue/SimulatorList.hpp"

#include <QDate>
#include <QHBoxLayout>
#include <QLocale>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace {

constexpr int leastWidth = 380;
constexpr int leastHeight = 260;

// A titled part of the view; its content goes into the returned layout.
QVBoxLayout* titledPart(const QString& title, QWidget* box) {
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    QFont headline = TavrinDesign::fontOfStyle(box->font(), TavrinDesign::TextStyle::headline);
    headline.setWeight(QFont::DemiBold);
    column->addWidget(new QueueWidgets::LineText(title, headline, Tint::primary, false, false, box));
    return column;
}

// Sorted, so that comparing two results tells whether the tickets are others, not whether they
// changed places: queues b, a and a, b both give a, b.
std::vector<std::string> ticketIds(const std::vector<QueueTicket>& queue) {
    std::vector<std::string> ids;
    for (const QueueTicket& t : queue) ids.push_back(t.id);
    std::sort(ids.begin(), ids.end());
    return ids;
}

}  // namespace

QueueView::QueueView(Monitor& monitor, std::optional<std::vector<QueueRecord>> sampleHistory, QWidget* parent)
    : QScrollArea(parent), monitor_(&monitor), sampleHistory_(std::move(sampleHistory)),
      watch_(JobQueue::directory()) {
    // The content follows the viewport's width. With the horizontal scroll bar off, this is what
    // makes the texts wrap or elide instead of running out of sight.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMinimumSize(leastWidth, leastHeight);

    auto* content = new QWidget();
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);

    auto* now = new QWidget(content);
    QVBoxLayout* nowColumn = titledPart(QStringLiteral("Сейчас"), now);
    section_ = new QueueSection({monitor.jobQueue(), monitor.simHealth(), false, {}, std::nullopt}, now);
    nowColumn->addWidget(section_);
    emptyQueue_ = new QueueWidgets::WrapText(QStringLiteral("Очередь пуста. Когда ИИ запускает сборки, тесты или загрузки, они ждут "
                                              "здесь своей очереди, чтобы не перегружать Mac."),
                               font(), Tint::secondary, 0, now);
    nowColumn->addWidget(emptyQueue_);
    column->addWidget(now);

    simulatorsBox_ = new QWidget(content);
    QVBoxLayout* simulatorsColumn = titledPart(QStringLiteral("Симуляторы"), simulatorsBox_);
    simulators_ = new SimulatorList(monitor.simulators(),
                                    [this] {
                                        // The list calls back once a shutdown has ended, by which
                                        // time the monitor may be gone; the QPointer is null then.
                                        if (monitor_) monitor_->tick();
                                    },
                                    simulatorsBox_);
    simulatorsColumn->addWidget(simulators_);
    column->addWidget(simulatorsBox_);

    auto* done = new QWidget(content);
    QVBoxLayout* doneColumn = titledPart(QStringLiteral("Завершено"), done);
    noHistory_ = new QueueWidgets::WrapText(QStringLiteral("За последнюю неделю задач не было."), font(), Tint::secondary, 0, done);
    doneColumn->addWidget(noHistory_);
    finishedBox_ = new QWidget(done);
    finishedLayout_ = new QVBoxLayout(finishedBox_);
    finishedLayout_->setContentsMargins(0, 0, 0, 0);
    finishedLayout_->setSpacing(6);
    doneColumn->addWidget(finishedBox_);
    column->addWidget(done);
    column->addStretch(1);
    setWidget(content);

    // Passing this as the context ends the connection together with the view, so the lambda can't
    // run on a destroyed one.
    connect(&monitor, &Monitor::changed, this, [this](Monitor::Published which) {
        using P = Monitor::Published;
        if (which == P::snapshot || which == P::jobQueue || which == P::simHealth || which == P::simulators)
            refreshLater();
    });
    // The view is still hidden here, so without sample records this fills the queue and the
    // simulators but reads no history; the first show does that.
    refresh(false);
}

// Publishes that arrive while the view is hidden are dropped by refreshLater, so showing it has to
// catch up. Qt already reports the widget as visible during this event, which lets refresh read
// the history.
void QueueView::showEvent(QShowEvent* event) {
    QScrollArea::showEvent(event);
    refresh(true);
}

void QueueView::previewAt(Date now) {
    // The time stays set, so later refreshes use it too and the ages stop moving.
    previewNow_ = now;
    finishedDay_.reset();  // the finished rows are made again for that time
    refresh(false);
}

void QueueView::refreshLater() {
    // A publish changes several properties one after another: one refresh follows them all.
    if (pending_ || !isVisible()) return;
    pending_ = true;
    // The timer is bound to this and is dropped with the view. If a direct refresh comes first, it
    // clears pending_ and the timer merely refreshes once more.
    QTimer::singleShot(0, this, [this] { refresh(false); });
}

void QueueView::refresh(bool reload) {
    pending_ = false;
    // With the monitor gone, the view keeps what it showed last.
    if (!monitor_) return;
    const Date now = previewNow_.value_or(Clock::now());
    const std::vector<QueueTicket>& queue = monitor_->jobQueue();
    section_->setInputs({queue, monitor_->simHealth(), false, {}, std::nullopt}, now);
    section_->setVisible(!queue.empty());
    emptyQueue_->setVisible(queue.empty());
    simulators_->setDevices(monitor_->simulators());
    simulatorsBox_->setVisible(!monitor_->simulators().empty());

    bool read = false;
    if (sampleHistory_) {
        // Sample records are taken once, and again after previewAt has cleared the day; the other
        // refreshes leave read false.
        read = !finishedDay_;
        history_ = *sampleHistory_;
    } else if (isVisible()) {
        std::vector<std::string> ids = ticketIds(queue);
        // One stat per file on every refresh; the files are read only when needed.
        const bool filesChanged = watch_.changed();
        // The file check is made before this condition because inside the || it would be skipped
        // whenever reload is true. ids_ starts empty and an empty optional differs from any list,
        // so the first visible refresh reads in any case.
        read = reload || filesChanged || ids != ids_;
        if (read) {
            try {
                history_ = JobQueue::history(now);
            } catch (const std::exception& error) {
                reportCoreFailure(error.what());  // the records read before stay
            }
        }
        // Kept even when the read has failed, so the next attempt waits for a show, a changed file
        // or other tickets instead of repeating on each publish.
        ids_ = std::move(ids);
    }
    // The finished rows change with the records and, for their dates, with the day.
    const QDate today = QDate::currentDate();
    // An unset day differs from today, so the first refresh makes the rows. After midnight the
    // next refresh makes them again from the records in memory, without reading.
    if (read || finishedDay_ != today) {
        finishedDay_ = today;
        setFinished(FinishedRows::rows(history_, now, QLocale()));
    }
}

void QueueView::setFinished(std::vector<FinishedRows::Row> rows) {
    noHistory_->setVisible(rows.empty());
    // Equal rows keep their widgets, which avoids flicker and lost tooltips while a running job
    // publishes its figures.
    if (rows == finished_ && finishedLayout_->count() == static_cast<int>(rows.size())) return;
    // takeAt hands over the layout item but not the widget in it, so both are deleted here. The
    // loop ends when the layout is empty and takeAt returns null.
    while (QLayoutItem* item = finishedLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const FinishedRows::Row& row : rows) finishedLayout_->addWidget(finishedRow(row, finishedBox_));
    finished_ = std::move(rows);
}

QWidget* QueueView::finishedRow(const FinishedRows::Row& row, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* line = new QHBoxLayout(box);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    const QFont callout = TavrinDesign::fontOfStyle(font(), TavrinDesign::TextStyle::callout);
    // The symbol sits on the name's line.
    auto* symbol = new QueueWidgets::SymbolView(row.symbol, row.tint, 16, box);
    // SymbolView centres its square in its height, so giving it the height of the name's line
    // aligns the two: with a font 20 high, the 16 wide symbol starts 2 below the top.
    symbol->setFixedHeight(std::max(16, QFontMetrics(font()).height()));
    line->addWidget(symbol, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(1);
    auto* name = new QueueWidgets::LineText(QString::fromStdString(row.name), font(), Tint::primary, true, false, box);
    name->setToolTip(QString::fromStdString(row.tooltip));
    texts->addWidget(name);
    texts->addWidget(new QueueWidgets::PartsText(QString::fromStdString(row.detail), callout, Tint::secondary, box));
    line->addLayout(texts, 1);
    return box;
}
