/*
 * Builds the page once, a header over a body, and then fills the body anew from the model's
 * summary on each present(). The header's controls change a copy of the model's period and give it
 * back; the model reads in the background and its changed() leads to present(). Until that result
 * arrives the header already names the new period while the body still shows the previous summary.
 * Pointers to body pieces hold only until the next present(), which clears them and sets just
 * those it creates.
 */
#include "Tavrin_Kelvane/PowerHistory/PowerHistoryView.hpp"

#include "TavrinDesign/TextStyle.hpp"
#include "TavrinDesign/WritingDirection.hpp"
#include "Tavrin_Kelvane/MonitorWindow/Cards/CardColor.hpp"
#include "Tavrin_Kelvane/MonitorWindow/Cards/CardSection.hpp"
#include "Tavrin_Kelvane/MonitorWindow/Cards/CardSymbols.hpp"
#include "Tavrin_Kelvane/MonitorWindow/Cards/Row.hpp"
#include "Tavrin_Kelvane/MonitorWindow/Cards/StackCard.hpp"
#include "Tavrin_Kelvane/PowerHistory/PowerChart.hpp"
#include "Tavrin_Kelvane/PowerHistory/PowerHistoryHeader.hpp"
#include "Tavrin_Kelvane/PowerHistory/PowerTexts.hpp"

#include <QButtonGroup>
#include <QDateEdit>
#include <QDateTime>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>

namespace powerHistoryViewFile {
namespace {

using namespace TavrinDesign;

// The widest the column of content grows; in a broader window the rest stays empty.
constexpr int maxWidth = 760;

struct KindSegment {
    PowerPeriod::Kind kind;
    const char* label;
};
// The buttons appear in this order. The labels are UTF-8 and are converted when the buttons are
// made.
constexpr KindSegment segments[] = {{PowerPeriod::Kind::day, "День"},
                                    {PowerPeriod::Kind::week, "Неделя"},
                                    {PowerPeriod::Kind::month, "Месяц"},
                                    {PowerPeriod::Kind::custom, "Период…"}};

QLabel* viewText(QWidget* parent, const std::string& content, TextStyle style, bool secondary, bool wraps = true) {
    QLabel* label = Cards::makeText(parent, style, secondary, wraps);
    Cards::setText(*label, content);
    return label;
}

// A small square of a colour beside its label: one item of the chart's legend.
class LegendItem : public QWidget {
public:
    // The square is painted, not a widget, so the layout has to keep its place free: a margin of
    // 14 is the square's 10 plus a gap of 4.
    LegendItem(QColor color, const std::string& label, QWidget* parent) : QWidget(parent), color_(color) {
        auto* row = new QHBoxLayout(this);
        // The square stands at the leading edge, the label after it.
        row->setContentsMargins(runsFromRight(*this) ? QMargins(0, 0, 14, 0) : QMargins(14, 0, 0, 0));
        row->setSpacing(4);
        row->addWidget(viewText(this, label, TextStyle::caption, true, false));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(color_);
        // Centred in height: an item 16 high puts the square at y = 3. fromLeadingEdge moves it to
        // the right-hand side in right-to-left layouts, matching the margin kept free there.
        p.drawRoundedRect(fromLeadingEdge(layoutDirection(), QRectF(rect()), QRectF(0, (height() - 10) / 2.0, 10, 10)), 2, 2);
    }

private:
    QColor color_;
};

// The mark of an outage row: a slashed bolt, or a crescent ("powersleep") when the
// machine gave no readings during part of it.
class OutageMark : public QWidget {
public:
    OutageMark(bool asleep, QWidget* parent) : QWidget(parent), asleep_(asleep) {
        setFixedSize(13, 13);
        // The picture is painted, so this name is what tells the two marks apart for accessibility
        // tools.
        setAccessibleName(asleep ? QStringLiteral("powersleep") : QStringLiteral("bolt.slash"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Cards::resolve(Cards::CardColor::orange, palette()));
        // Half a pixel in from each side, which keeps smoothed edges inside the widget: 13 wide
        // leaves a box of 12.
        const QRectF box(0.5, 0.5, width() - 1.0, height() - 1.0);
        if (!asleep_) {
            p.drawPath(Cards::cardSymbolPath("bolt.slash", box));
            return;
        }
        // The crescent is a circle with a shifted copy of itself cut out. In the box of 12 the
        // copy lies 4.56 to the right and 2.64 up, so what remains is the lower left edge.
        QPainterPath moon;
        moon.addEllipse(box);
        QPainterPath bite;
        bite.addEllipse(box.translated(box.width() * 0.38, -box.height() * 0.22));
        p.drawPath(moon.subtracted(bite));
    }

private:
    bool asleep_;
};

// Noon stands for the whole day, well away from midnight, where clock changes could push the
// moment into a neighbouring date. toQDate uses the same local time, so a date turned into a
// moment and back stays the same.
Date fromQDate(const QDate& date) {
    return Clock::fromSecondsSince1970(static_cast<double>(QDateTime(date, QTime(12, 0)).toSecsSinceEpoch()));
}
QDate toQDate(Date date) {
    return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(Clock::secondsSince1970(date))).date();
}

}  // namespace
}  // namespace powerHistoryViewFile

using namespace powerHistoryViewFile;

// Creates the fixed parts and connects them; the body stays empty until the closing present(). The
// model is a child of the view and goes with it.
PowerHistoryView::PowerHistoryView(bool ups, QWidget* parent)
    : QWidget(parent), model_(new PowerHistoryModel(this)), ups_(ups) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    // Made without a parent because the scroll area takes ownership of it in setWidget below.
    auto* page = new QWidget;
    auto* pageRow = new QHBoxLayout(page);
    pageRow->setContentsMargins(20, 20, 20, 20);
    auto* column = new QWidget(page);
    column->setMaximumWidth(maxWidth);
    pageRow->addWidget(column, 1, Qt::AlignTop);
    pageRow->addStretch(0);
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(16);

    // The header: the period picker, then the navigation.
    kinds_ = new QButtonGroup(this);
    // Checking one button unchecks the others, so presentHeader only has to check the current
    // kind.
    kinds_->setExclusive(true);
    auto* pickerBox = new QWidget(column);
    auto* picker = new QHBoxLayout(pickerBox);
    picker->setContentsMargins(0, 0, 0, 0);
    picker->setSpacing(0);
    for (const KindSegment& s : segments) {
        auto* b = new QToolButton(pickerBox);
        b->setText(QString::fromUtf8(s.label));
        b->setCheckable(true);
        b->setAccessibleName(QStringLiteral("Период"));
        // The button's id is the kind's own number. The click handler casts it back, and
        // presentHeader finds the button by it.
        kinds_->addButton(b, static_cast<int>(s.kind));
        picker->addWidget(b);
    }
    connect(kinds_, &QButtonGroup::idClicked, this, [this](int id) { chooseKind(static_cast<PowerPeriod::Kind>(id)); });
    auto* navigationBox = new QWidget(column);
    // It steps through time as the chart runs: earlier at the left, in every language.
    navigationBox->setLayoutDirection(Qt::LeftToRight);
    auto* navigation = new QHBoxLayout(navigationBox);
    navigation->setContentsMargins(0, 0, 0, 0);
    navigation->setSpacing(12);
    earlier_ = new QToolButton(navigationBox);
    earlier_->setArrowType(Qt::LeftArrow);
    earlier_->setToolTip(QStringLiteral("Раньше"));
    connect(earlier_, &QToolButton::clicked, this, [this] { stepBack(); });
    title_ = new QLabel(navigationBox);
    QFont headlineFont = fontOfStyle(font(), TextStyle::headline);
    headlineFont.setWeight(QFont::DemiBold);
    title_->setFont(headlineFont);
    later_ = new QToolButton(navigationBox);
    later_->setArrowType(Qt::RightArrow);
    later_->setToolTip(QStringLiteral("Позже"));
    connect(later_, &QToolButton::clicked, this, [this] { stepForward(); });
    // Shares the row with the arrows and the title; presentHeader shows either this button or
    // those three.
    range_ = new QPushButton(navigationBox);
    connect(range_, &QPushButton::clicked, this, [this] { openPicker(); });
    navigation->addWidget(earlier_);
    navigation->addWidget(title_);
    navigation->addWidget(later_);
    navigation->addWidget(range_);
    header_ = new PowerHistoryHeader(pickerBox, navigationBox, column);
    columnLayout->addWidget(header_);

    body_ = new QWidget(column);
    bodyLayout_ = new QVBoxLayout(body_);
    bodyLayout_->setContentsMargins(0, 0, 0, 0);
    bodyLayout_->setSpacing(16);
    columnLayout->addWidget(body_);
    // Takes up spare height, so a short body stays at the top under the header.
    columnLayout->addStretch(1);
    // Set only after the page has its layout and contents, as a scroll area expects; a layout
    // added later would leave the page unseen.
    scroll->setWidget(page);

    // present() uses the header, the button group and the body's layout, so its first call has to
    // come after all of them exist.
    connect(model_, &PowerHistoryModel::changed, this, [this] { present(); });
    present();
}

// The first reading waits until the view is shown, and later shows skip it once a summary is
// there. A show while the first reading is still under way starts another, and the model keeps the
// newer result. For screenshots load() has filled the body by the time it returns.
void PowerHistoryView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (model_->summary()) return;
    if (PowerHistoryModel::renderingScreenshots()) model_->load();
    else model_->reload();
}

// Only what is shown depends on this, so the body is rebuilt from the summary already held,
// without a new reading.
void PowerHistoryView::setUps(bool ups) {
    if (ups == ups_) return;
    ups_ = ups;
    present();
}

void PowerHistoryView::setDetailsOpen(bool open) {
    if (open == details_) return;
    details_ = open;
    present();
}

// Switches the kind and returns to the current period. The offset counts in units of the kind, so
// keeping it would turn three days back into three weeks back.
void PowerHistoryView::chooseKind(PowerPeriod::Kind kind) {
    PowerPeriod p = model_->period();
    p.kind = kind;
    p.offset = 0;
    if (kind == PowerPeriod::Kind::custom) choosing_ = true;
    model_->setPeriod(p);
    // Called directly because changed() comes only after the reading, and not at all if the period
    // was the same. It also has to precede openPicker(), which places its popup by the range
    // button that is made visible here.
    presentHeader();
    // Outside the comparison of periods, so clicking the custom segment again opens the dates
    // again. A hidden view opens nothing, since the popup is placed by positions on the screen.
    if (kind == PowerPeriod::Kind::custom && isVisible()) openPicker();
}

// Goes one day, week or month further into the past, with no limit here.
void PowerHistoryView::stepBack() {
    PowerPeriod p = model_->period();
    p.offset -= 1;
    model_->setPeriod(p);
    presentHeader();
}

void PowerHistoryView::stepForward() {
    PowerPeriod p = model_->period();
    // Offset 0 is the current period and nothing later can be shown. The button is disabled there
    // too, but this method can also be called directly.
    if (p.offset >= 0) return;
    p.offset += 1;
    model_->setPeriod(p);
    presentHeader();
}

// Replaces both ends and leaves the kind as it is. Each different range starts a reading, so quick
// edits in the date fields may start several, of which the last one counts.
void PowerHistoryView::setCustomRange(Date from, Date to) {
    PowerPeriod p = model_->period();
    p.customFrom = from;
    p.customTo = to;
    model_->setPeriod(p);
    presentHeader();
}

void PowerHistoryView::openPicker() {
    choosing_ = true;
    auto* popup = new QFrame(this, Qt::Popup);
    // Closing the popup, also by a click outside it, deletes it; the destroyed signal connected
    // below then clears choosing_.
    popup->setAttribute(Qt::WA_DeleteOnClose);
    // A popup of its own over the page: framed and filled, not fields floating on the page.
    popup->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    popup->setAutoFillBackground(true);
    popup->setFixedWidth(240);
    auto* form = new QFormLayout(popup);
    form->setContentsMargins(16, 16, 16, 16);
    form->setVerticalSpacing(8);
    // Both fields share these limits, taken from the model's own moment, so a test's clock governs
    // them as well.
    const auto [earliest, latest] = PowerPeriod::customRange(model_->now());
    const auto picker = [&](Date value) {
        auto* edit = new QDateEdit(toQDate(value), popup);
        edit->setDateRange(toQDate(earliest), toQDate(latest));
        edit->setCalendarPopup(true);
        return edit;
    };
    // Both fields get their value and limits before their signals are connected, so a date moved
    // inside the limits at this point does not change the period.
    QDateEdit* from = picker(model_->period().customFrom);
    QDateEdit* to = picker(model_->period().customTo);
    form->addRow(QStringLiteral("С"), from);
    form->addRow(QStringLiteral("По"), to);
    // The other end is read from the model when the date changes, not remembered from the opening,
    // so changing first one field and then the other keeps both edits.
    connect(from, &QDateEdit::dateChanged, this, [this](QDate d) { setCustomRange(fromQDate(d), model_->period().customTo); });
    connect(to, &QDateEdit::dateChanged, this, [this](QDate d) { setCustomRange(model_->period().customFrom, fromQDate(d)); });
    connect(popup, &QObject::destroyed, this, [this] { choosing_ = false; });
    // Under the range's button, flush with its outer edge and inside the page, so it
    // covers neither the scroll bar nor the window's edge.
    const QRect button(range_->mapToGlobal(QPoint(0, 0)), range_->size());
    const QRect page(header_->mapToGlobal(QPoint(0, 0)), header_->size());
    // QRect's right() is the last pixel inside, hence the + 1. A button from 500 to 599 with a
    // popup 240 wide gives 600 - 240 = 360, so both end at the same pixel. In right-to-left
    // layouts the left edges meet instead.
    const int wanted = layoutDirection() == Qt::RightToLeft ? button.left() : button.right() + 1 - popup->width();
    // The right limit is applied first and the left one last, so in a page narrower than the popup
    // the left edge wins.
    const int x = std::max(page.left(), std::min(wanted, page.right() + 1 - popup->width()));
    // The content's own rectangle is placed (a popup has no frame of the window manager's).
    popup->adjustSize();
    popup->setGeometry(x, button.bottom() + 4, popup->width(), popup->height());
    popup->show();
}

// Brings the header in line with the model's period without touching the body, so it can run
// before the reading has ended.
void PowerHistoryView::presentHeader() {
    const PowerPeriod& p = model_->period();
    // Checking a button from code does not send idClicked, so this cannot call chooseKind() again.
    if (QAbstractButton* b = kinds_->button(static_cast<int>(p.kind))) b->setChecked(true);
    const bool custom = p.kind == PowerPeriod::Kind::custom;
    const QString title = QString::fromStdString(model_->title());
    earlier_->setVisible(!custom);
    title_->setVisible(!custom);
    later_->setVisible(!custom);
    // The same limit as in stepForward(): only a past period has a later one.
    later_->setEnabled(p.offset < 0);
    range_->setVisible(custom);
    title_->setText(title);
    range_->setText(title);
    // Comes last, because the texts and the visibility set above change the size of the
    // navigation, and with it whether both parts fit in one row.
    header_->arrange();
}

// Rebuilds the body in order: totals and chart or the text for an empty period, then the outages,
// then the details. Until a summary has been loaded there is only the busy bar.
void PowerHistoryView::present() {
    presentHeader();
    // The old pieces go once the event under way is over: the details' toggle that asked
    // for this is among them.
    while (QLayoutItem* item = bodyLayout_->takeAt(0)) {
        // Taking an item out of the layout does not remove its widget from body_. Hiding and
        // unparenting do so at once, so texts() no longer finds the old labels even though they
        // are deleted later.
        if (QWidget* w = item->widget()) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        // The layout gives up ownership of an item it hands out.
        delete item;
    }
    // Cleared before the early return below, so no accessor gives out a piece that is about to be
    // deleted.
    headline_ = estimate_ = empty_ = nullptr;
    chart_ = nullptr;
    outages_ = detailsBox_ = spinner_ = nullptr;

    const std::optional<PowerSummary>& loaded = model_->summary();
    if (!loaded) {
        auto* busy = new QProgressBar(body_);
        // An empty range of 0 to 0 makes Qt show a busy bar without a percentage.
        busy->setRange(0, 0);
        busy->setTextVisible(false);
        busy->setMaximumWidth(120);
        spinner_ = busy;
        bodyLayout_->addWidget(busy, 0, Qt::AlignHCenter);
        // Shown here because the return skips the loop at the end that shows the other pieces.
        busy->show();
        return;
    }
    // A reference into the model, not a copy; it holds because nothing here lets the model store a
    // new summary before the body is finished.
    const PowerSummary& s = *loaded;
    const std::optional<PowerSummary::Total> main = s.main();
    const PowerTexts::Place& place = model_->place;

    // The main total is optional. Without one there is no figure and no chart, only the explaining
    // text, while the outages and details below are decided on their own.
    if (main) {
        auto* totals = new QWidget(body_);
        auto* column = new QVBoxLayout(totals);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        auto* line = new QHBoxLayout;
        line->setSpacing(10);
        headline_ = new QLabel(QString::fromStdString(PowerTexts::energyText(main->kwh, place)), totals);
        QFont big = fontOfSize(font(), 30);
        big.setWeight(QFont::DemiBold);
        big.setStyleHint(QFont::Monospace);
        headline_->setFont(big);
        std::string measure = PowerTexts::measureTitle(main->measure);
        if (main->estimated) measure += " (оценка по проценту нагрузки)";
        // Both labels sit on one baseline, so the small name of the measure lines up with the foot
        // of the large figure.
        line->addWidget(headline_, 0, Qt::AlignBaseline);
        line->addWidget(viewText(totals, measure, TextStyle::subheadline, true, false), 0, Qt::AlignBaseline);
        line->addStretch(1);
        column->addLayout(line);
        column->addWidget(viewText(totals, PowerTexts::powerStatsText(s, *main), TextStyle::callout, true));
        // PowerTexts decides whether an estimate is worth showing; without one the line is left
        // out and estimate_ stays null.
        if (std::optional<double> e = PowerTexts::shownEstimate(s, *main)) {
            estimate_ = viewText(totals, "Если и остальное время так же: ≈ " + PowerTexts::energyText(*e, place) +
                                         " за весь период (оценка).", TextStyle::callout, true);
            column->addWidget(estimate_);
        }
        bodyLayout_->addWidget(totals);

        auto* chartBox = new QWidget(body_);
        auto* chartColumn = new QVBoxLayout(chartBox);
        chartColumn->setContentsMargins(0, 0, 0, 0);
        chartColumn->setSpacing(6);
        chart_ = new PowerChart(chartBox);
        // Draws the same measure as the headline, in the time zone the periods are cut in.
        chart_->set(PowerChartModel::of(s, main->measure, model_->calendar.timeZone));
        chartColumn->addWidget(chart_);
        auto* legend = new QHBoxLayout;
        legend->setSpacing(12);
        const QColor blue = Cards::resolve(Cards::CardColor::blue, palette());
        // The same blue at 30 percent opacity, so the two legend items differ in strength only.
        QColor pale = blue;
        pale.setAlphaF(0.3);
        legend->addWidget(new LegendItem(blue, "измерено", chartBox));
        legend->addWidget(new LegendItem(pale, "меньше половины времени измерено", chartBox));
        // The orange item appears only if this period has an outage to explain.
        if (!s.outages.empty())
            legend->addWidget(new LegendItem(Cards::resolve(Cards::CardColor::orange, palette()), "пропадало питание", chartBox));
        legend->addStretch(1);
        chartColumn->addLayout(legend);
        bodyLayout_->addWidget(chartBox);
    } else {
        empty_ = viewText(body_, "За этот период Kelvane ничего не измерил: Mac был выключен, спал или Kelvane не работал.",
                      TextStyle::subheadline, true);
        bodyLayout_->addWidget(empty_);
    }

    // With a UPS the card is there even when nothing happened and says so; without one it appears
    // only when outages were recorded.
    if (ups_ || !s.outages.empty()) {
        auto* card = new Cards::CardSection(body_);
        card->setTitle(QStringLiteral("Отключения питания"));
        auto* list = new QWidget(card);
        auto* rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(4);
        if (s.outages.empty()) {
            rows->addWidget(viewText(list, "Питание не пропадало.", TextStyle::subheadline, true));
        } else {
            for (const PowerOutage& o : s.outages) {
                auto* row = new QHBoxLayout;
                row->setSpacing(8);
                // A start of missing readings inside the outage selects the crescent. Aligned to
                // the top, the mark stays beside the first line when the text wraps.
                row->addWidget(new OutageMark(o.offFrom.has_value(), list), 0, Qt::AlignTop);
                row->addWidget(viewText(list, PowerTexts::outageText(o, model_->now(), place), TextStyle::subheadline, false), 1);
                rows->addLayout(row);
            }
        }
        card->blocks().begin();
        // The list is already built, so the lambda ignores its argument and hands that widget
        // over.
        card->blocks().place<QWidget>("list", [list](QWidget*) { return list; });
        card->blocks().end();
        outages_ = card;
        bodyLayout_->addWidget(card);
    }

    if (!s.totals.empty()) {
        auto* box = new QWidget(body_);
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(6);
        std::string label = "Что измеряется: ";
        // The main measure leads both the toggle's label and the rows below, so the two follow one
        // order.
        const std::vector<PowerSummary::Total> ordered = s.mainFirst();
        // The comma goes before each name but the first: two measures A and B give "A, B".
        for (size_t i = 0; i < ordered.size(); ++i) label += (i ? ", " : "") + PowerTexts::measureTitle(ordered[i].measure);
        auto* toggle = new QToolButton(box);
        toggle->setArrowType(details_ ? Qt::DownArrow : Qt::RightArrow);
        toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        toggle->setAutoRaise(true);
        toggle->setText(QString::fromStdString(label));
        // Reads details_ at the moment of the click. The call ends in present(), which replaces
        // this very button with one whose arrow points the other way.
        connect(toggle, &QToolButton::clicked, this, [this] { setDetailsOpen(!details_); });
        column->addWidget(toggle);
        // The rows are created only while open; closing drops them with the rest of the body.
        if (details_) {
            auto* content = new QWidget(box);
            auto* lines = new QVBoxLayout(content);
            lines->setContentsMargins(0, 6, 0, 0);
            lines->setSpacing(10);
            // For each measure: its name and energy in one row, then its statistics, then what it
            // means.
            for (const PowerSummary::Total& t : ordered) {
                auto* one = new QVBoxLayout;
                one->setSpacing(2);
                auto* row = new Cards::Row(content);
                row->set({PowerTexts::measureTitle(t.measure), PowerTexts::energyText(t.kwh, place), std::nullopt, {}});
                one->addWidget(row);
                one->addWidget(viewText(content, PowerTexts::powerStatsText(s, t), TextStyle::caption, true));
                one->addWidget(viewText(content, PowerTexts::measureExplanation(t.measure), TextStyle::caption, true));
                lines->addLayout(one);
            }
            std::string note = "Пропуски (Mac спал или был выключен, Kelvane не работал) не заполняются: их энергия не считается.";
            // The warning against adding the two figures is needed only where a UPS load is among
            // the totals.
            for (const PowerSummary::Total& t : s.totals)
                if (t.measure == PowerMeasure::ups) note += " Нагрузку ИБП и сам Mac не складывают: Mac уже входит в нагрузку ИБП.";
            lines->addWidget(viewText(content, note, TextStyle::caption, true));
            column->addWidget(content);
        }
        // Set whether the details are open or closed, since the box also holds the toggle;
        // detailsOpen() tells which it is.
        detailsBox_ = box;
        bodyLayout_->addWidget(box);
    }
    // Shown now rather than when the event loop comes round, so a render right after a
    // load has them.
    for (int i = 0; i < bodyLayout_->count(); ++i)
        if (QWidget* w = bodyLayout_->itemAt(i)->widget()) w->show();
}

QStringList PowerHistoryView::texts() const {
    QStringList out;
    // Searches body_ at every depth, which takes in the legend, the card and the details but not
    // the header's title. Labels without text are passed over.
    for (QLabel* l : body_->findChildren<QLabel*>())
        if (!l->text().isEmpty()) out << l->text();
    for (QToolButton* b : body_->findChildren<QToolButton*>()) out << b->text();
    return out;
}
