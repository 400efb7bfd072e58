/*
 * Runs the monitor page: verdict and free slots, a two-hour trace, the overview rows with a side
 * column, and the details card of the selected module. The monitor's change signal, row presses,
 * pausing and outside requests all end in refresh(), which asks state_ which snapshot, history and
 * trace to show and pushes them into the widgets. state_ holds the selection and the paused data;
 * the widgets only follow it. Rows and details are kept between redraws and rebuilt only when the
 * row order or the selected module changes. placeByWidth() closes each full redraw and also
 * answers resizes of the viewport.
 */
#include "Tavrin_Kelvane/MonitorWindow/MonitorPage.hpp"

#include "LinkCore/RemoteIdentity.hpp"
#include "Platform/UserDefaults.hpp"
#include "Tavrin_Kelvane/LoadStatus/KelvaneSlots.hpp"
#include "Tavrin_Kelvane/LoadStatus/KelvaneTrace.hpp"
#include "Tavrin_Kelvane/LoadStatus/KelvaneVerdict.hpp"
#include "Tavrin_Kelvane/Monitor/Monitor.hpp"
#include "Tavrin_Kelvane/MonitorWindow/HealthCard.hpp"
#include "Tavrin_Kelvane/MonitorWindow/ModuleCardHeader.hpp"
#include "Tavrin_Kelvane/MonitorWindow/ModuleCards.hpp"
#include "Tavrin_Kelvane/Popover/FrameSymbols.hpp"
#include "Tavrin_Kelvane/MonitorWindow/OverviewCard.hpp"
#include "Tavrin_Kelvane/MonitorWindow/OverviewRowView.hpp"
#include "Tavrin_Kelvane/Windows/LanguageLocale.hpp"
#include "Tavrin_Kelvane/MonitorWindow/SideColumn.hpp"
#include "Tavrin_Kelvane/Popover/LoadPageFigures.hpp"
#include "Tavrin_Kelvane/Queue/QueueWidgets.hpp"
#include "Tavrin_Kelvane/Settings/SettingsWindow.hpp"
#include "Tavrin_Kelvane/SmallViews/Divider.hpp"
#include "TavrinDesign/AdaptiveColor.hpp"
#include "TavrinDesign/FreshnessLabel.hpp"
#include "TavrinDesign/TextStyle.hpp"
#include "VantorCore/Queue/QueueGuardSettings.hpp"
#include "VantorCore/Readings/RemoteTrace.hpp"

#include <QBoxLayout>
#include <QEvent>
#include <QFrame>
#include <QPainter>
#include <QProgressBar>
#include <QScrollArea>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <chrono>

namespace {

using TavrinDesign::TextStyle;

constexpr int stripSpacing = 10;
constexpr int stripPadX = 14;
constexpr int stripPadY = 8;
constexpr int cardPadding = 16;
constexpr int listPadding = 6;
constexpr int cardSpacing = 10;
constexpr int dividerInset = 10;
constexpr int controlSide = 14;
constexpr double traceSpan = 7200;  // the last two hours
constexpr double traceHeight = 150;
constexpr double staleAfter = 30;
constexpr int verdictColumnSpacing = 8;
constexpr int pageDarkening = 150;

QDateTime dateTimeOf(Date date) {
    // Qt counts milliseconds from 1970, so the clock behind Date has to count from the same epoch;
    // fractions of a millisecond are cut off.
    return QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count());
}

// Without readable settings or a stored "meterStyle" there is no value, and the state is told so
// when the page first appears.
std::optional<MeterStyle> storedMeterStyle() {
    const std::optional<UserDefaults> defaults = UserDefaults::open(QueueGuardSettings::suite);
    if (!defaults) return std::nullopt;
    const std::optional<std::string> raw = defaults->text("meterStyle");
    return raw ? meterStyleFrom(*raw) : std::nullopt;
}

QToolButton* control(const QString& text, const QString& tooltip, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setIconSize(QSize(controlSide, controlSide));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setToolTip(tooltip);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

}  // namespace

// The model and chip of the readings, shown only when it fits in full.
class MonitorModelLine : public QWidget {
public:
    explicit MonitorModelLine(QWidget* parent) : QWidget(parent) {
        setFont(TavrinDesign::fontOfStyle(font(), TextStyle::caption));
        // With the Ignored policy the line takes whatever width the host name and buttons leave,
        // and a long model name does not widen the page.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    void setText(const QString& text) {
        text_ = text;
        // The size hint depends on the text, so the layout has to be told as well as the painter.
        updateGeometry();
        update();
    }
    const QString& text() const { return text_; }
    bool fits() const { return !text_.isEmpty() && width() >= fontMetrics().horizontalAdvance(text_); }
    QSize sizeHint() const override { return QSize(fontMetrics().horizontalAdvance(text_), fontMetrics().height()); }
    // A zero minimum lets the line shrink past its text, which is what makes fits() turn false
    // instead of forcing the strip wider.
    QSize minimumSizeHint() const override { return QSize(0, fontMetrics().height()); }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!fits()) return;
        QPainter painter(this);
        painter.setPen(QueueWidgets::color(Tint::secondary, palette()));
        painter.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeading, text_);
    }

private:
    QString text_;
};

// `options` is moved from first, so state_ reads options_.open instead; that requires options_ to
// be declared before state_ in the class, because members are initialised in declaration order.
MonitorPage::MonitorPage(Monitor& monitor, Options options, QWidget* parent)
    : QWidget(parent), monitor_(monitor), options_(std::move(options)), state_(options_.open) {
    // The missing functions are filled in before anything is built, since buildHeader() and the
    // first refresh() already call hostName().
    if (!options_.meterStyle) options_.meterStyle = storedMeterStyle;
    if (!options_.hostName) options_.hostName = [] { return RemoteIdentity::deviceName(); };
    // When the settings do not open, defaults_ stays null and refresh() passes that null to
    // QueueGuardSettings::load.
    if (std::optional<UserDefaults> defaults = UserDefaults::open(QueueGuardSettings::suite))
        defaults_ = std::make_unique<UserDefaults>(std::move(*defaults));

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    buildHeader(page);
    busy_ = new QProgressBar(this);
    // An empty range makes the bar an endless activity sign; it stands in the page's place until
    // there is a first sample.
    busy_->setRange(0, 0);
    busy_->setTextVisible(false);
    busy_->setMaximumWidth(160);
    page->addWidget(busy_, 1, Qt::AlignCenter);
    buildContent();
    page->addWidget(scroll_, 1);

    connect(&monitor_, &Monitor::changed, this, [this](Monitor::Published which) {
        using P = Monitor::Published;
        // Only these publications lead to a redraw; any other kind is ignored here.
        if (which == P::snapshot || which == P::history || which == P::trace || which == P::jobQueue ||
            which == P::simHealth || which == P::integration)
            refreshLater();
    });
    // Called directly because refreshLater() does nothing while the page is not yet visible.
    refresh();
}

// A window that places the toolbar may become its parent, so the page cannot count on its own
// child cleanup. The guarded pointer turns null if the toolbar is already gone, and deleting null
// does nothing.
MonitorPage::~MonitorPage() { delete toolbar_.data(); }

// An embedded page puts its buttons in a toolbar and, in refresh(), its names in the window title;
// otherwise a strip holds both. Host name and model line are created only for the strip, so later
// code has to test modelLine_ before using it.
void MonitorPage::buildHeader(QVBoxLayout* page) {
    QWidget* holder = nullptr;
    QHBoxLayout* strip = nullptr;
    if (options_.embedded) {
        toolbar_ = new QToolBar(this);
        toolbar_->hide();  // until its window places it
        holder = toolbar_;
    } else {
        headerStrip_ = new QWidget(this);
        // A plain QWidget paints no background of its own; together with the role below, this
        // gives the strip the button colour.
        headerStrip_->setAutoFillBackground(true);
        headerStrip_->setBackgroundRole(QPalette::Button);
        strip = new QHBoxLayout(headerStrip_);
        strip->setContentsMargins(stripPadX, stripPadY, stripPadX, stripPadY);
        strip->setSpacing(stripSpacing);
        QFont semibold = TavrinDesign::fontOfStyle(font(), TextStyle::subheadline);
        semibold.setWeight(QFont::DemiBold);
        hostName_ = new QueueWidgets::LineText(QString::fromStdString(options_.hostName()), semibold, Tint::primary,
                                               false, false, headerStrip_);
        strip->addWidget(hostName_);
        modelLine_ = new MonitorModelLine(headerStrip_);
        strip->addWidget(modelLine_, 1);
        holder = headerStrip_;
    }
    pause_ = control(QStringLiteral("Пауза"), QStringLiteral("Остановить обновление, чтобы рассмотреть цифры"),
                     holder);
    pause_->setCheckable(true);
    // A click on the button arrives here as toggled; setPaused() may still refuse and lift the
    // button again.
    connect(pause_, &QToolButton::toggled, this, [this](bool on) { setPaused(on); });
    notifications_ = control(QStringLiteral("Уведомления"), QStringLiteral("Когда присылать уведомление: в Настройках"), holder);
    connect(notifications_, &QToolButton::clicked, this, [] { SettingsWindow::show("notifications"); });
    // Both buttons must exist by now, as the function draws the icons of the two.
    drawControlIcons();
    // The window may give them another appearance than the page's.
    pause_->installEventFilter(this);
    notifications_->installEventFilter(this);
    if (toolbar_) {
        toolbar_->addWidget(pause_);
        toolbar_->addWidget(notifications_);
        // The rest uses `strip`, which is null for an embedded page.
        return;
    }
    strip->addWidget(pause_);
    strip->addWidget(notifications_);
    page->addWidget(headerStrip_);
}

void MonitorPage::buildContent() {
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Width changes reach the page through this filter, since the viewport also changes when only
    // the scroll bar comes or goes.
    scroll_->viewport()->installEventFilter(this);
    // The viewport stays unpainted so that the darker ground from paintEvent shows between the
    // cards.
    scroll_->viewport()->setAutoFillBackground(false);
    // Needs no parent here: the scroll area takes ownership in setWidget().
    auto* body = new QWidget;
    content_ = new QVBoxLayout(body);
    content_->setContentsMargins(padding, padding, padding, padding);
    content_->setSpacing(spacing);

    // The direction is just a start; placeByWidth() turns this row and the overview block into
    // columns when the room is short.
    verdictLine_ = new QBoxLayout(QBoxLayout::LeftToRight);
    verdict_ = new KelvaneVerdict(0, std::nullopt, std::nullopt, TavrinDesign::fontOfStyle(font(), TextStyle::title), body);
    slots_ = new KelvaneSlots(0, QueueGuardSettings::defaultSlots, TavrinDesign::TavrinTokens::Reading::s, body);
    verdictLine_->addWidget(verdict_, 1);
    verdictLine_->addWidget(slots_, 0, Qt::AlignTop);
    content_->addLayout(verdictLine_);

    auto* traceCard = new OverviewCard(cardPadding, body);
    // Starts without a trace; refresh() sets the values and their end time.
    trace_ = new KelvaneTrace(std::nullopt, traceSpan, Date{}, traceHeight, traceCard);
    traceCard->content()->addWidget(trace_);
    content_->addWidget(traceCard);

    block_ = new QBoxLayout(QBoxLayout::LeftToRight);
    block_->setSpacing(spacing);
    list_ = new OverviewCard(listPadding, body);
    rows_ = list_->content();
    // Top alignment keeps the list at its own height when the side column beside it is taller.
    block_->addWidget(list_, 1, Qt::AlignTop);
    side_ = new SideColumn(monitor_, body);
    block_->addWidget(side_);
    content_->addLayout(block_);
    // This stretch has to stay the last item: the freshness note is inserted by counting back from
    // the end.
    content_->addStretch(1);
    scroll_->setWidget(body);
    body->setAutoFillBackground(false);  // the scroll area turned it on
}

OverviewRowView* MonitorPage::row(MonitorModule module) const {
    // A find instead of operator[], which would add a null view for a module without a row; the
    // loops in showRows() call through each stored view.
    const auto found = rowViews_.find(module);
    return found == rowViews_.end() ? nullptr : found->second;
}

int MonitorPage::dividers() const { return static_cast<int>(dividers_.size()); }

bool MonitorPage::sideColumnBeside() const { return block_->direction() == QBoxLayout::LeftToRight; }

QString MonitorPage::modelLine() const { return modelLine_ && modelLine_->fits() ? modelLine_->text() : QString(); }

QString MonitorPage::subtitle() const { return windowTitle(); }

void MonitorPage::paintEvent(QPaintEvent*) {
    // The page lies under its cards: a shade darker than the window in the dark.
    QPainter painter(this);
    const QColor window = palette().color(QPalette::Window);
    const bool dark = TavrinDesign::appearanceOf(palette()) == TavrinDesign::Appearance::dark;
    // The factor 150 divides the colour's brightness value by 1.5, so a value of 60 becomes 40. In
    // the light appearance the window colour is used unchanged.
    painter.fillRect(rect(), dark ? window.darker(pageDarkening) : window);
}

void MonitorPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The meter style is read when the state starts, not on later showings of the same page.
    if (!state_.started()) state_.appear(options_.meterStyle());
    // Changes published while the page was hidden queued no redraw, so it catches up here.
    refresh();
}

// The controls' symbols in their text colour, drawn again when their palette changes.
void MonitorPage::drawControlIcons() {
    // The button itself is passed along, so the icon follows the palette its window gave it and
    // not the page's.
    pause_->setIcon(FrameSymbols::icon("pause.fill", Tint::primary, controlSide, *pause_));
    notifications_->setIcon(FrameSymbols::icon("bell", Tint::primary, controlSide, *notifications_));
}

bool MonitorPage::eventFilter(QObject* watched, QEvent* event) {
    // The buttons install this filter before the scroll area is built, hence the test for null.
    // The events are only observed: the base class decides the result, so they still reach their
    // widgets.
    if (scroll_ && watched == scroll_->viewport() && event->type() == QEvent::Resize) placeByWidth();
    if ((watched == pause_ || watched == notifications_) && event->type() == QEvent::PaletteChange) drawControlIcons();
    return QWidget::eventFilter(watched, event);
}

void MonitorPage::request(const std::optional<OverviewOpen>& open) {
    // The state takes the request in first; refresh() then reads the selection from it.
    state_.request(open);
    refresh();
}

void MonitorPage::setPaused(bool paused) {
    // The state may decline to pause, and its answer replaces the wish. The button is then already
    // down while `paused` is false, so the code below lifts it again.
    if (paused) paused = state_.pause(monitor_.snapshot(), monitor_.history(), monitor_.trace());
    else state_.resume();
    if (pause_->isChecked() != paused) {
        // Without the blocker setChecked would emit toggled and call setPaused() a second time
        // from inside itself.
        const QSignalBlocker quiet(pause_);
        pause_->setChecked(paused);
    }
    refresh();
}

void MonitorPage::pressRow(MonitorModule module) {
    // What a press means for the current selection is decided in the state; the page only draws
    // the outcome.
    state_.pressRow(module);
    refresh();
}

void MonitorPage::closeDetails() {
    state_.close();
    refresh();
}

void MonitorPage::refreshLater() {
    // A publish changes several properties one after another: one redraw follows them
    // all. A hidden page redraws when it shows again.
    if (refreshQueued_ || !isVisible()) return;
    // Set until refresh() runs, so five publications in a row start one timer, which fires once
    // control is back in the event loop. The timer is bound to the page and dies with it.
    refreshQueued_ = true;
    QTimer::singleShot(0, this, [this] { refresh(); });
}

// Order matters: the header comes first because it also has to be right without a sample, then the
// parts that need one, and the width last because the new texts decide what fits.
void MonitorPage::refresh() {
    // Cleared before the work, so a change published during the redraw can queue the next one.
    refreshQueued_ = false;
    // Null means there is no sample to show. The live values go in as arguments, and the state
    // answers with them or with the ones it holds during a pause.
    const VantorSnapshot* shown = state_.shownSnapshot(monitor_.snapshot());
    // Activity sign and content exclude each other: exactly one of the two is made visible.
    busy_->setVisible(!shown);
    scroll_->setVisible(shown != nullptr);
    const QString readings = shown && shown->sensors
                                 ? QString::fromStdString(shown->sensors->model + " · " + shown->sensors->chip)
                                 : QString();
    if (modelLine_) modelLine_->setText(readings);
    if (options_.embedded) {
        const QString host = QString::fromStdString(options_.hostName());
        // Without a sensor report the title is the host name alone, with no dangling separator.
        setWindowTitle(readings.isEmpty() ? host : host + " · " + readings);
    }
    if (!shown) return;
    const MetricHistory& history = state_.shownHistory(monitor_.history());
    const LoadTrace& trace = state_.shownTrace(monitor_.trace());
    const Assessment& assessment = shown->assessment;
    const RemoteTrace remote(trace);

    const std::optional<std::string> cause = LoadPageFigures::verdictCause(assessment, options_.language);
    verdict_->setVerdict(LoadPageFigures::verdictLane(assessment.level),
                         cause ? std::optional<QString>(QString::fromStdString(*cause)) : std::nullopt,
                         currentLevelSince(remote));
    // The running jobs are live also while paused; the ceiling is read on every redraw.
    slots_->setSlots(LoadPageFigures::freeSlots(assessment, monitor_.jobQueue()),
                     QueueGuardSettings::load(defaults_.get()).slotCeiling);
    // The trace ends at the shown sample's time and not at the present moment, so it stands still
    // during a pause.
    trace_->setValues(remote, shown->metrics.timestamp);
    showRows(*shown, trace);
    side_->present(*shown, history);
    showDetails(*shown, history);

    // The same sample can be drawn many times, after a press or a queue change for instance; the
    // note is touched only when the sample's time differs.
    if (freshnessOf_ != shown->metrics.timestamp) {
        std::optional<QDateTime> fixed;
        // A clock given in the options fixes the time the note compares with; otherwise `fixed`
        // stays empty.
        if (options_.now) fixed = dateTimeOf(options_.now());
        // The note is told of each new sample: it redraws only when its words change, and the
        // page's layout stays as it is. A new one is made only when the machine's name changed.
        const QString source = QString::fromStdString(options_.hostName());
        if (freshness_ && freshness_->source() == source) {
            freshness_->setUpdated(dateTimeOf(shown->metrics.timestamp), fixed);
        } else {
            delete freshness_;
            freshness_ = new TavrinDesign::TavrinFreshness(dateTimeOf(shown->metrics.timestamp), source, staleAfter,
                                                           fixed, scroll_->widget());
            freshness_->setLocale(languageLocale(options_.language));
            // Goes directly before the closing stretch. With verdict, trace card, overview block
            // and stretch the count is 4, so the note gets index 3 and the stretch moves to 4.
            content_->insertWidget(content_->count() - 1, freshness_);
        }
        freshnessOf_ = shown->metrics.timestamp;
    }
    placeByWidth();
}

// Updates the list in place while its modules and their order stay the same. When they change,
// surviving row views are taken out of the layout and put back in the new order, so they are moved
// and not made again; only views of vanished modules are deleted.
void MonitorPage::showRows(const VantorSnapshot& shown, const LoadTrace& trace) {
    const std::vector<OverviewRow> rows = overviewRows(shown, trace.samples, monitor_.fans());
    const Date to = shown.metrics.timestamp;
    // The window ends at the sample: for one taken at 12:00 it starts at 10:00, which is 7200
    // seconds earlier.
    const Date from = to - std::chrono::seconds(static_cast<int>(traceSpan));
    std::vector<MonitorModule> order;
    for (const OverviewRow& row : rows) order.push_back(row.module);
    if (order != rowOrder_) {
        // Dividers belong to positions and not to modules, so all of them go and are made again
        // below.
        for (QWidget* line : dividers_) delete line;
        dividers_.clear();
        for (auto it = rowViews_.begin(); it != rowViews_.end();) {
            if (std::find(order.begin(), order.end(), it->first) == order.end()) {
                delete it->second;
                // erase() returns the next element; advancing the old iterator would use one that
                // is no longer valid.
                it = rowViews_.erase(it);
            } else {
                // Removes the view from the layout only; it stays a child of the list and waits to
                // be added again.
                rows_->removeWidget(it->second);
                ++it;
            }
        }
    }
    for (const OverviewRow& row : rows) {
        const bool selected = state_.selected() == row.module;
        // The loop variable hides the method of the same name, which is why it is called through
        // `this`.
        if (OverviewRowView* view = this->row(row.module)) {
            view->set(row, from, to, selected);
            continue;
        }
        auto* view = new OverviewRowView(row, from, to, selected, list_);
        // A copy, because the handler outlives the local vector that `row` refers to.
        const MonitorModule module = row.module;
        view->onPress = [this, module] { pressRow(module); };
        rowViews_[module] = view;
    }
    if (order != rowOrder_) {
        for (std::size_t i = 0; i < order.size(); ++i) {
            // Each row but the first gets a divider above it: three rows give row, divider, row,
            // divider, row, so two dividers.
            if (i > 0) {
                auto* holder = new QWidget(list_);
                auto* inset = new QHBoxLayout(holder);
                inset->setContentsMargins(dividerInset, 0, dividerInset, 0);
                inset->addWidget(horizontalDivider(holder));
                rows_->addWidget(holder);
                dividers_.push_back(holder);
            }
            rows_->addWidget(rowViews_[order[i]]);
        }
        // Stored only now, since both the clearing above and this refilling compare against the
        // old order.
        rowOrder_ = order;
    }
    // By this point each row of the sample has a view, whether kept or new, so indexing the map
    // adds nothing.
    for (const OverviewRow& row : rows) rowViews_[row.module]->setToolTip(QString::fromStdString("Подробности: " + row.title));
    // One title column for the whole list, as wide as its widest title.
    int titles = OverviewRowView::titleMinimum;
    // Two passes are needed: the widest title is known only after all views were asked. The result
    // does not fall below titleMinimum.
    for (const auto& [module, view] : rowViews_) titles = std::max(titles, view->titleNeed());
    for (const auto& [module, view] : rowViews_) view->setTitleColumn(titles);
}

// Builds the card when the selection changed and then feeds it, so a new card is filled in the
// same redraw and an unchanged one keeps its widgets and their state. With nothing selected the
// old card goes and all pointers stay null.
void MonitorPage::showDetails(const VantorSnapshot& shown, const MetricHistory& history) {
    const std::optional<MonitorModule>& selected = state_.selected();
    if (selected != detailsModule_) {
        // Another module replaces the card as a whole.
        delete details_;
        details_ = nullptr;
        // Header and content were children of the deleted card and went with it; clearing their
        // pointers keeps the present() calls below from reaching them.
        detailsHeader_ = nullptr;
        health_ = nullptr;
        moduleCard_ = nullptr;
        // Remembers the selection even when it is empty, so the next redraw does not rebuild.
        detailsModule_ = selected;
        if (selected) {
            details_ = new OverviewCard(cardPadding, scroll_->widget());
            details_->content()->setSpacing(cardSpacing);
            detailsHeader_ = new ModuleCardHeader(*selected, monitor_, [this] { closeDetails(); }, details_);
            details_->content()->addWidget(detailsHeader_);
            if (*selected == MonitorModule::health) {
                health_ = new HealthCard(monitor_, options_.language, details_);
                details_->content()->addWidget(health_);
            } else if (std::unique_ptr<ModuleCardContent> card = makeModuleCard(*selected, details_)) {
                // The card passed as parent owns the content from here on.
                moduleCard_ = card.release();
                details_->content()->addWidget(moduleCard_);
            }
            // After the overview block, before the freshness note.
            int block = 0;
            while (content_->itemAt(block) != block_) ++block;
            // The search ends because buildContent() put block_ into this layout, and it must stay
            // there. With the verdict at 0 and the trace at 1 the block is found at 2, so the
            // details go in at 3 and push a freshness note already there to 4.
            content_->insertWidget(block + 1, details_);
        }
    }
    if (health_) health_->present(shown);
    // History and snapshot are the ones on display, perhaps held; the monitor goes along for what
    // a card reads live.
    if (moduleCard_) moduleCard_->present(CardInputs{shown, history, monitor_});
}

// Chooses between side by side and stacked, for the overview block and for the verdict line
// separately. It has to run again after a change of width, texts or fonts, as all of them enter
// the sums.
void MonitorPage::placeByWidth() {
    // The page's margins lie inside the viewport, one on each side, so only the rest is available
    // to the cards.
    const int width = scroll_->viewport()->width() - 2 * padding;
    const int sideWidth = SideColumn::widthFor(side_->font());
    // wideContent assumes a side column of columnWidth. If the font makes the column 30 wider, the
    // limit rises by 30 too, so the list keeps the same room.
    const bool wide = width >= wideContent - SideColumn::columnWidth + sideWidth;
    block_->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // The minimum is dropped when stacked, as the list then has to fit pages narrower than that.
    list_->setMinimumWidth(wide ? listMinimum : 0);
    if (wide) side_->setFixedWidth(sideWidth);
    else {
        // setFixedWidth had set minimum and maximum alike, so both are released; otherwise the
        // stacked column would keep its narrow width.
        side_->setMinimumWidth(0);
        side_->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    // Beside the list the column takes the row's height, so its wrapped lines get the height they
    // need at its own width; its stretch keeps the cards at the top.
    block_->setAlignment(side_, Qt::Alignment());
    // The verdict wraps rather than being cut: the row is taken when its whole line fits.
    const int verdictLine = QFontMetrics(verdict_->font()).horizontalAdvance(verdict_->text()) +
                            verdict_->fontMetrics().height() + KelvaneVerdict::spacing;
    // With a verdict line of 400, a gap of 10 and slots 190 wide the row needs 600: a width of 600
    // keeps them side by side, 599 stacks them.
    const bool row = verdictLine + spacing + slots_->sizeHint().width() <= width;
    verdictLine_->setDirection(row ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    verdictLine_->setSpacing(row ? spacing : verdictColumnSpacing);
    // In a column the slots line up with the start of the verdict, following the writing
    // direction.
    verdictLine_->setAlignment(slots_, row ? Qt::AlignTop : Qt::AlignLeading);
}
