/*
 * Lays out one scrolling page from the keeper's settings, health, known owners and the chosen day.
 * redraw builds a whole new page and swaps it in, with header, offPage, newOwnerCard and
 * sessionCard making its parts. Picking a day changes date_ and redraws; the other controls end in
 * a call to the keeper, whose changed signal leads back to redraw. Since pages are thrown away,
 * what must outlast them sits in the view, while picker_ and menu_ point into the current page and
 * are set again with each one.
 */
#include "Tavrin_Kelvane/NetTrail/NetTrailView.hpp"

#include "LinkCore/RemoteIdentity.hpp"
#include "Tavrin_Kelvane/NetTrail/DestinationTable.hpp"
#include "Tavrin_Kelvane/NetTrail/NetTrailKeeper.hpp"
#include "Tavrin_Kelvane/NetTrail/NetTrailSymbols.hpp"
#include "Tavrin_Kelvane/NetTrail/NetTrailViewTexts.hpp"
#include "Tavrin_Kelvane/Windows/LanguageLocale.hpp"
#include "TavrinDesign/DesignTokens.hpp"
#include "TavrinDesign/Foreground.hpp"
#include "TavrinDesign/FreshnessLabel.hpp"
#include "TavrinDesign/Palette.hpp"
#include "TavrinDesign/Reading.hpp"
#include "TavrinDesign/Status.hpp"
#include "TavrinDesign/Symbols.hpp"
#include "TavrinDesign/TextStyle.hpp"
#include "VantorCore/NetTrail/NetTrailFiles.hpp"

#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <cmath>
#include <utility>

namespace netTrailView {
namespace {

using namespace TavrinDesign;
namespace Texts = NetTrailViewTexts;

// Both the page's maximum width and the upper bound of the width that sizeHint reports.
constexpr int columnWidth = 760;
// Table rows per session; the entries beyond them are only counted in a line under the table.
constexpr std::size_t shownDestinations = 40;

QDateTime qtTime(Date date) {
    // Rounds to the nearest millisecond instead of cutting off, so 1.9996 s becomes 2000 ms and
    // not 1999.
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(Clock::secondsSince1970(date) * 1000.0)));
}

QString qt(const std::string& text) { return QString::fromStdString(text); }

// Without a style the label keeps the parent's font, and a negative weight leaves the weight of
// the style as it is. Colour and alignment also come from the parent, so the parent must already
// have its palette and direction.
QLabel* textLabel(const QString& text, std::optional<TextStyle> style, QWidget* parent, bool secondary = false,
                  bool wrap = false, int weight = -1) {
    auto* label = new QLabel(text, parent);
    // Owners, session titles and project names pass through here; by default QLabel would guess
    // the format and could render such text as markup.
    label->setTextFormat(Qt::PlainText);
    QFont font = style ? fontOfStyle(parent->font(), *style) : parent->font();
    if (weight >= 0) font.setWeight(static_cast<QFont::Weight>(weight));
    label->setFont(font);
    if (secondary) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, secondaryForeground(parent->palette()));
        label->setPalette(palette);
    }
    label->setWordWrap(wrap);
    // Texts begin at the window's leading edge whatever their own script's direction.
    label->setAlignment(QStyle::visualAlignment(parent->layoutDirection(), Qt::AlignLeading | Qt::AlignVCenter));
    return label;
}

// A label on one line that gives up the middle or the end of its text when it has too
// little room.
class OneLineLabel : public QLabel {
public:
    OneLineLabel(const QString& text, Qt::TextElideMode mode, QWidget* parent) : QLabel(text, parent), mode_(mode) {}
    // QLabel's own minimum is the width of the whole text, so a long title would force the card
    // wider. Eight average characters let the layout shrink the label and leave the rest to
    // eliding.
    QSize minimumSizeHint() const override { return {fontMetrics().averageCharWidth() * 8, QLabel::minimumSizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.setFont(font());
        // Shortened at paint time for the current width, so text() keeps the full string and a
        // wider window brings more of it back.
        const QString shown = fontMetrics().elidedText(text(), mode_, width());
        painter.drawText(rect(), static_cast<int>(QStyle::visualAlignment(layoutDirection(), alignment())) |
                                     Qt::AlignVCenter, shown);
    }

private:
    Qt::TextElideMode mode_;
};

QPixmap symbolPixmap(const QPainterPath& outline, const QColor& colour, int side) {
    constexpr qreal ratio = 2;
    QPixmap pixmap(static_cast<int>(side * ratio), static_cast<int>(side * ratio));
    // The pixmap has twice the pixels but is painted in logical units: a side of 16 gives 32 by 32
    // pixels, and the outline is still built for a 16 by 16 box.
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap's contents are undefined, so it must be cleared before the symbol is painted on
    // it.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(outline, colour);
    return pixmap;
}

QLabel* symbolLabel(const QPainterPath& outline, const QColor& colour, int side, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(symbolPixmap(outline, colour, side));
    label->setFixedSize(side, side);
    return label;
}

QLabel* trailSymbol(std::string_view name, const QColor& colour, int side, QWidget* parent) {
    return symbolLabel(NetTrailSymbols::path(name, QRectF(0, 0, side, side)), colour, side, parent);
}

// A card: a column over a rounded, lightly filled rectangle.
class Card : public QWidget {
public:
    Card(QWidget* parent, int spacing) : QWidget(parent) {
        column = new QVBoxLayout(this);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(spacing);
    }
    // Open to callers, who add the card's contents straight to it.
    QVBoxLayout* column;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A faint tint of the text colour, so the card stands out a little from both light and
        // dark backgrounds.
        QColor fill = palette().color(QPalette::WindowText);
        fill.setAlphaF(0.06f);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 18, 18);
        painter.fillPath(shape, fill);
    }
};

// "новый" over an amber capsule outline.
class NewOwnerBadge : public QWidget {
public:
    explicit NewOwnerBadge(QWidget* parent) : QWidget(parent) {
        QFont f = fontOfStyle(font(), TextStyle::caption);
        f.setWeight(QFont::DemiBold);
        setFont(f);
        // The word is painted and not held in a label, so assistive tools learn of it only through
        // this name.
        setAccessibleName(QStringLiteral("Новый владелец сети"));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        // Six pixels of padding on each side of the word and one above and below, plus one on
        // every side for the outline.
        return {metrics.horizontalAdvance(text()) + 12 + 2, metrics.height() + 2 + 2};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor amber = TavrinTokens::Palette::amber.resolved(*this);
        QColor edge = amber;
        edge.setAlphaF(0.6f);
        // A pen of width 1 reaches half a pixel to either side of its line; the inset keeps the
        // outline inside the widget and on whole pixels.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(edge, 1));
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        painter.setPen(amber);
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    static QString text() { return QStringLiteral("новый"); }
};

// The layout is returned without an owner; adding it to another layout hands it over and places
// its widgets.
QHBoxLayout* row(QWidget* parent, int spacing) {
    auto* layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    Q_UNUSED(parent);
    return layout;
}

}  // namespace
}  // namespace netTrailView

using namespace netTrailView;
using namespace TavrinDesign;
namespace Texts = NetTrailViewTexts;

// pastDay_ takes its folder from options_, not from the moved-from parameter, so options_ has to
// stay declared before pastDay_ in the class.
NetTrailView::NetTrailView(NetTrailKeeper& keeper, Options options, QWidget* parent)
    : QScrollArea(parent), keeper_(keeper), options_(std::move(options)), pastDay_(options_.days) {
    // Filled in before anything else, because both date_ and the first redraw call options_.now
    // without checking it.
    if (!options_.now) options_.now = [] { return Clock::now(); };
    if (!options_.source) {
        options_.source = [] {
            const std::string name = RemoteIdentity::deviceName();
            return name.empty() ? QStringLiteral("Mac") : QString::fromStdString(name);
        };
    }
    date_ = NetTrailFiles::dayString(options_.now());
    setFrameShape(QFrame::NoFrame);
    // The page follows the viewport's width up to its own maximum, and in a wider window the
    // alignment keeps it at the leading edge.
    setWidgetResizable(true);
    setAlignment(Qt::AlignLeading | Qt::AlignTop);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(&keeper_, &NetTrailKeeper::changed, this, [this] { redraw(); });
    redraw();
}

void NetTrailView::showEvent(QShowEvent* event) {
    QScrollArea::showEvent(event);
    // A view can be shown many times, but the keeper is asked to refresh only at the first; later
    // news arrives through its changed signal.
    if (refreshed_) return;
    refreshed_ = true;
    keeper_.refresh();
}

void NetTrailView::changeEvent(QEvent* event) {
    QScrollArea::changeEvent(event);
    // The page's colours are taken from the palette when it is laid out.
    if (event->type() == QEvent::PaletteChange && page_) redraw();
}

QSize NetTrailView::sizeHint() const {
    if (!page_) return QScrollArea::sizeHint();
    // Keeps the current width between the page's minimum and the column: with a minimum of 300, a
    // view 200 wide reports 300 and one 1000 wide reports 760.
    const int width = std::min(columnWidth, std::max(page_->minimumSizeHint().width(), this->width()));
    // Measured as narrow as it is with a scroll bar, so the page never needs one at this size.
    const int inner = width - 2 * frameWidth() - verticalScrollBar()->sizeHint().width();
    // Wrapped texts make the height depend on the width, so a plain size hint would not fit the
    // page at this width.
    const int height = page_->hasHeightForWidth() ? page_->heightForWidth(inner) : page_->sizeHint().height();
    return {width, height + 2 * frameWidth()};
}

const std::optional<NetTrailDay>& NetTrailView::shownDay(const std::string& today) {
    // date_ does not move with the clock: if the view stays open past midnight, the day it shows
    // stops being today and from the next redraw comes from its file.
    if (date_ == today) return keeper_.day();
    return pastDay_.day(date_);
}

void NetTrailView::redraw() {
    // The clock is read once and passed on, so the day, the picker's labels and the collector's
    // state agree even when midnight falls during the layout.
    const Date now = options_.now();
    const std::string today = NetTrailFiles::dayString(now);
    const bool on = keeper_.settings().enabled;
    // While the trail is off, the reference binds to the member none_, which stays empty, so no
    // day's file is opened and every section that needs a day is left out.
    const std::optional<NetTrailDay>& day = on ? shownDay(today) : none_;

    // Made inside the view, so its texts take the view's palette, font and direction.
    auto* page = new QWidget(this);
    page->setMaximumWidth(columnWidth);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(24);
    // header sets these two only while the trail is on; without the reset they would go on
    // pointing into the old page after it is gone.
    picker_ = nullptr;
    menu_ = nullptr;
    column->addWidget(header(page, day, today, now));
    if (!on) {
        column->addWidget(offPage(page));
    } else if (day) {
        if (Texts::newOwnerCount(*day) > 0) column->addWidget(newOwnerCard(page, *day));
        if (day->sessions.empty()) {
            column->addWidget(textLabel(QStringLiteral("Сегодня ИИ-сессии ещё не выходили в сеть."), std::nullopt, page,
                                        true, true));
        }
        // A null day, such as a past day that could not be read, skips all of this and leaves only
        // the header.
        for (const NetTrailSessionDay& session : day->sortedSessions()) column->addWidget(sessionCard(page, session));
        if (day->other.connections >= 1) {
            column->addWidget(textLabel(
                QStringLiteral("Не ИИ: ") + QString::number(day->other.connections) + QStringLiteral(" соединений, ") +
                    Texts::byteText(day->other.rx + day->other.tx) +
                    QStringLiteral(" — только итог, без подробностей."),
                TextStyle::callout, page, true, true));
        }
        auto* note = new TavrinFreshness(qtTime(day->updated), options_.source(), 600, std::nullopt, page);
        note->setLocale(languageLocale(options_.language));
        column->addWidget(note);
    }
    // Takes up spare height, so in a tall window the sections stay together at the top.
    column->addStretch(1);

    // The old page may hold the control whose signal brought us here: it goes afterwards.
    if (QWidget* old = takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    page_ = page;
    // The area was emptied above; had it still held the old page, setWidget would have deleted
    // that page on the spot.
    setWidget(page_);
    // Laid out now, so the scroll bars know the page's height before anything is drawn.
    page_->layout()->activate();
    // sizeHint depends on the page, so the surrounding layout has to be told that its earlier
    // answer is out of date.
    updateGeometry();
}

QWidget* NetTrailView::header(QWidget* parent, const std::optional<NetTrailDay>& day, const std::string& today,
                              Date now) {
    auto* box = new QWidget(parent);
    auto* lines = new QVBoxLayout(box);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(12);
    // The title, the state line and any health warnings do not need a day. The picker and the menu
    // need the trail to be on, and the figures need a day as well.
    const bool on = keeper_.settings().enabled;

    auto* title = row(box, 8);
    title->addWidget(textLabel(QStringLiteral("Сетевой след ИИ"), TextStyle::title, box, false, false, QFont::DemiBold));
    title->addStretch(1);
    if (on) {
        picker_ = new QComboBox(box);
        picker_->setAccessibleName(QStringLiteral("День"));
        // An empty folder option stands for the trail's own days folder. The choices are gathered
        // again for each new page.
        const auto choices = Texts::dayChoices(today, NetTrailFiles::dayList(options_.days.empty() ? NetTrailFiles::days()
                                                                                                    : options_.days));
        // Each item shows a label but carries the day's key as its data, and that key is what
        // date_ is matched against and set from.
        for (const std::string& key : choices) picker_->addItem(Texts::dayLabel(key, today), qt(key));
        int chosen = picker_->findData(qt(date_));
        if (chosen < 0) {
            // A day no longer listed (its file gone) stays chosen under its own label.
            picker_->addItem(Texts::dayLabel(date_, today), qt(date_));
            // The added item is the last one: after three listed days it has index 3.
            chosen = picker_->count() - 1;
        }
        // Selecting by code does not emit activated, which reports only the user's choice, so
        // building the picker cannot start another redraw.
        picker_->setCurrentIndex(chosen);
        connect(picker_, &QComboBox::activated, this, [this](int index) {
            const QComboBox* picker = qobject_cast<QComboBox*>(sender());
            if (!picker) return;
            // The key is read out first, because redraw puts a new page and a new picker in place
            // of this one.
            date_ = picker->itemData(index).toString().toStdString();
            redraw();
        });
        title->addWidget(picker_);

        auto* settings = new QToolButton(box);
        settings->setAutoRaise(true);
        settings->setPopupMode(QToolButton::InstantPopup);
        settings->setAccessibleName(QStringLiteral("Настройки следа"));
        settings->setToolTip(QStringLiteral("Уведомления, обучение заново, удаление, выключение"));
        settings->setIcon(QIcon(symbolPixmap(NetTrailSymbols::path("ellipsis.circle", QRectF(0, 0, 16, 16)),
                                             palette().color(QPalette::WindowText), 16)));
        settings->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
        menu_ = new QMenu(settings);
        QAction* notify = menu_->addAction(QStringLiteral("Уведомлять на этом Mac о новом владельце сети"));
        notify->setCheckable(true);
        // Set before the signal is connected; otherwise building the menu with notices on would
        // emit toggled and call the keeper in the middle of a layout.
        notify->setChecked(keeper_.settings().notifyMac);
        connect(notify, &QAction::toggled, this, [this](bool checked) { keeper_.setNotifyMac(checked); });
        // A disabled entry serves as a line of explanation inside the menu and does nothing.
        QAction* phone = menu_->addAction(QStringLiteral("На iPhone — свой переключатель в его настройках уведомлений."));
        phone->setEnabled(false);
        menu_->addSeparator();
        connect(menu_->addAction(QStringLiteral("Учиться заново сутки")), &QAction::triggered, this,
                [this] { keeper_.send(NetTrailCommand::of(NetTrailCommand::Kind::restartLearning)); });
        // Only opens the confirmation; the keeper is called from there.
        connect(menu_->addAction(QStringLiteral("Удалить след…")), &QAction::triggered, this, [this] { askToDelete(); });
        menu_->addSeparator();
        connect(menu_->addAction(QStringLiteral("Выключить")), &QAction::triggered, this,
                [this] { keeper_.setEnabled(false); });
        settings->setMenu(menu_);
        title->addWidget(settings);
    }
    lines->addLayout(title);

    const bool learning = Texts::isLearning(keeper_.known(), now);
    const Texts::StateLine state = Texts::trailState(keeper_.health(), learning, on, now);
    auto* status = new TavrinStatus(state.text, state.level, box);
    status->setObjectName(QStringLiteral("trailState"));
    lines->addWidget(status, 0, Qt::AlignLeading);

    // learningLine takes the dereferenced known owners, so their presence is checked here as well
    // as the learning state.
    if (on && learning && keeper_.known()) {
        lines->addWidget(textLabel(Texts::learningLine(*keeper_.known()), TextStyle::callout, box, true, true));
    }
    for (const QString& warning : Texts::healthWarnings(keeper_.health(), on, now)) {
        auto* line = row(box, 6);
        const int side = 14;
        line->addWidget(symbolLabel(symbolPath(Symbol::exclamationmarkTriangleFill, QRectF(0, 0, side, side)),
                                    statusColour(TavrinStatus::Level::warning, palette()), side, box),
                        0, Qt::AlignTop);
        // The stretch gives the text all the width beside the symbol, so a long warning wraps
        // there while the symbol stays by its first line.
        line->addWidget(textLabel(warning, TextStyle::callout, box, false, true), 1);
        lines->addLayout(line);
    }

    if (on && day) {
        auto* readings = row(box, 32);
        readings->setContentsMargins(0, 8, 0, 0);
        readings->addWidget(new TavrinReading(QStringLiteral("ИИ-сессий"), QString::number(day->sessions.size()),
                                              std::nullopt, TavrinTokens::Reading::m, box),
                            0, Qt::AlignTop);
        readings->addWidget(new TavrinReading(QStringLiteral("Сервисов и сетей"),
                                              QString::number(Texts::serviceCount(*day)), std::nullopt,
                                              TavrinTokens::Reading::m, box),
                            0, Qt::AlignTop);
        const std::size_t newOwners = Texts::newOwnerCount(*day);
        auto* owners = new TavrinReading(QStringLiteral("Новых владельцев"), QString::number(newOwners), std::nullopt,
                                         TavrinTokens::Reading::m, box);
        owners->setObjectName(QStringLiteral("newOwners"));
        // At zero the figure keeps the normal text colour, so amber appears only when there is a
        // new owner to look at.
        if (newOwners > 0) {
            QPalette amber = owners->palette();
            amber.setColor(QPalette::WindowText, TavrinTokens::Palette::amber.resolved(palette()));
            owners->setPalette(amber);
        }
        readings->addWidget(owners, 0, Qt::AlignTop);
        readings->addStretch(1);
        lines->addLayout(readings);
    }
    return box;
}

QWidget* NetTrailView::offPage(QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* lines = new QVBoxLayout(box);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(12);
    lines->addWidget(textLabel(
        QStringLiteral("Куда ходят ваши ИИ-сессии в сети: по каждой сессии — сервисы и владельцы сетей, соединения, "
                       "объём, время. Одно уведомление — когда ИИ-сессия впервые обращается к владельцу сети, к "
                       "которому ещё ни одна не ходила."),
        std::nullopt, box, false, true));
    const std::pair<const char*, QString> points[] = {
        {"eye", QStringLiteral("Только наблюдение: ничего не блокирует и не просит разрешений.")},
        {"lock", QStringLiteral("Адреса и имена не уходят с этого Mac; на iPhone — только владельцы и имена сервисов.")},
        {"calendar", QStringLiteral("Хранятся дневные сводки за 30 дней, без сырых событий.")},
        {"sparkles", QStringLiteral("ИИ-агент видит через MCP только свою сессию и ничего не может разрешить.")},
    };
    for (const auto& [symbol, text] : points) {
        auto* line = row(box, 8);
        // The first member of each pair is a name that NetTrailSymbols::path must know.
        line->addWidget(trailSymbol(symbol, palette().color(QPalette::WindowText), 16, box), 0, Qt::AlignTop);
        line->addWidget(textLabel(text, std::nullopt, box, false, true), 1);
        lines->addLayout(line);
    }
    auto* on = new QPushButton(QStringLiteral("Включить сетевой след"), box);
    const QColor accent = TavrinTokens::accent(TavrinTokens::App::kelvane).resolved(palette());
    // The style sheet freezes the accent as resolved now; a palette change redraws the page and so
    // builds the button again with the new colour.
    on->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 6px; padding: 5px 14px; }")
                          .arg(accent.name()));
    // The page is not swapped here: that happens once the keeper publishes the changed settings.
    connect(on, &QPushButton::clicked, this, [this] { keeper_.setEnabled(true); });
    lines->addSpacing(8);
    lines->addWidget(on, 0, Qt::AlignLeading);
    return box;
}

QWidget* NetTrailView::newOwnerCard(QWidget* parent, const NetTrailDay& day) {
    auto* card = new Card(parent, 8);
    card->column->addWidget(
        textLabel(QStringLiteral("Впервые за всё время"), TextStyle::title3, card, false, false, QFont::DemiBold));
    std::vector<NetTrailAlert> alerts = day.alerts;
    // The card lists both groups, those within the cap first and those over it after them, so the
    // times start over where the second group begins.
    alerts.insert(alerts.end(), day.alertsOverCap.begin(), day.alertsOverCap.end());
    for (const NetTrailAlert& alert : alerts) {
        auto* line = row(card, 12);
        line->addWidget(textLabel(Texts::timeText(alert.date), std::nullopt, card, true), 0, Qt::AlignTop);
        auto* who = new QVBoxLayout;
        who->setSpacing(1);
        auto* ownerLine = row(card, 8);
        ownerLine->addWidget(textLabel(qt(alert.owner), TextStyle::title3, card, false, false, QFont::Medium), 0,
                             Qt::AlignVCenter);
        ownerLine->addWidget(new NewOwnerBadge(card), 0, Qt::AlignVCenter);
        ownerLine->addStretch(1);
        who->addLayout(ownerLine);
        QString by = qt(NetTrailSession::agentName(alert.agent));
        if (alert.name) by += QStringLiteral(" · ") + qt(*alert.name);
        who->addWidget(textLabel(by, TextStyle::callout, card, true));
        line->addLayout(who, 1);
        const auto& known = keeper_.known();
        // While the known owners are not loaded this is false, and the row offers the button
        // instead of the mark.
        const bool expected =
            known && std::find(known->expected.begin(), known->expected.end(), alert.owner) != known->expected.end();
        if (expected) {
            auto* mark = row(card, 4);
            const QColor secondary = secondaryForeground(palette());
            mark->addWidget(trailSymbol("checkmark", secondary, 12, card));
            mark->addWidget(textLabel(QStringLiteral("Ожидаемый"), TextStyle::callout, card, true));
            line->addLayout(mark);
        } else {
            auto* expect = new QPushButton(QStringLiteral("Отметить как ожидаемый"), card);
            expect->setToolTip(
                QStringLiteral("Больше не считать этого владельца новым и не присылать о нём уведомлений"));
            // The owner's name is copied into the handler, because the local alerts vector is gone
            // long before a click. The button gives way to the mark when a redraw finds the owner
            // in the expected list.
            connect(expect, &QPushButton::clicked, this,
                    [this, owner = alert.owner] { keeper_.send(NetTrailCommand::expecting(owner)); });
            line->addWidget(expect, 0, Qt::AlignTop);
        }
        card->column->addLayout(line);
    }
    // These alerts already have their rows above; the line adds only their number, so three over
    // the cap read as 3.
    if (!day.alertsOverCap.empty()) {
        card->column->addWidget(textLabel(QStringLiteral("Уведомлений за день не больше 10; ещё ") +
                                              QString::number(day.alertsOverCap.size()) +
                                              QStringLiteral(" — только здесь."),
                                          TextStyle::callout, card, true, true));
    }
    return card;
}

QWidget* NetTrailView::sessionCard(QWidget* parent, const NetTrailSessionDay& session) {
    auto* card = new Card(parent, 8);
    // Names the card after its session's key, so it can be found among the view's children.
    card->setObjectName(qt(session.session.key()));
    std::uint64_t rx = 0;
    std::uint64_t tx = 0;
    // The sums run over all entries, including those the table leaves out, so they can exceed what
    // its visible rows add up to.
    for (const auto& [key, entry] : session.entries) {
        rx += entry.rx;
        tx += entry.tx;
    }
    auto* head = row(card, 4);
    QString name = qt(session.session.agentName());
    if (const auto project = session.session.project()) name += QStringLiteral(" · ") + qt(*project);
    head->addWidget(textLabel(name, TextStyle::headline, card, false, false, QFont::DemiBold));
    head->addStretch(1);
    // The marks isolate an arrow and its byte count as one left-to-right run, so the arrow stays
    // in front of its number in a right-to-left window too.
    const QString isolate = QStringLiteral("\u2066%1%2\u2069");
    for (const QString& figure : {QString::number(session.connections()), QStringLiteral("·"),
                                  isolate.arg(QStringLiteral("\u2193"), Texts::byteText(rx)),
                                  isolate.arg(QStringLiteral("\u2191"), Texts::byteText(tx))}) {
        // Each figure is a label of its own, so the layout orders them by the window's direction
        // and not by the text's.
        head->addWidget(textLabel(figure, TextStyle::callout, card, true));
    }
    card->column->addLayout(head);
    if (session.session.title) {
        auto* title = new OneLineLabel(qt(*session.session.title), Qt::ElideRight, card);
        title->setFont(fontOfStyle(card->font(), TextStyle::callout));
        QPalette secondary = title->palette();
        secondary.setColor(QPalette::WindowText, secondaryForeground(palette()));
        title->setPalette(secondary);
        card->column->addWidget(title);
    }

    const std::vector<NetTrailEntry> sorted = session.sorted();
    std::vector<DestinationTable::Row> rows;
    // The smaller of the two counts bounds the loop, so a session with 5 entries gives 5 rows and
    // one with 55 gives 40.
    for (std::size_t i = 0; i < std::min(sorted.size(), shownDestinations); ++i) {
        const NetTrailEntry& entry = sorted[i];
        QStringList addresses;
        for (const std::string& address : entry.addresses) addresses << qt(address);
        // The values must follow the order of the members of DestinationTable::Row. An entry
        // without a new-owner flag counts as not new.
        rows.push_back({Texts::entryLabel(entry), entry.newOwner.value_or(false), addresses.join(QStringLiteral(", ")),
                        QString::number(entry.connections), Texts::byteText(entry.rx), Texts::byteText(entry.tx),
                        Texts::timeText(entry.last)});
    }
    auto* table = new DestinationTable(std::move(rows), card);
    table->setObjectName(QStringLiteral("destinations"));
    card->column->addWidget(table);
    // With 55 entries the table holds 40 and this line says 15; at exactly 40 it does not appear.
    if (sorted.size() > shownDestinations) {
        card->column->addWidget(textLabel(QStringLiteral("и ещё ") + QString::number(sorted.size() - shownDestinations),
                                          TextStyle::callout, card, true));
    }
    // This count is kept on the session apart from its entries, so it gets its own line under the
    // table.
    if (session.udpNoAddress >= 1) {
        card->column->addWidget(textLabel(QStringLiteral("UDP без адреса: ") + QString::number(session.udpNoAddress),
                                          TextStyle::callout, card, true));
    }
    return card;
}

void NetTrailView::askToDelete() {
    // Only one confirmation at a time. The box deletes itself on closing, which clears this
    // QPointer and lets the question be asked again.
    if (confirmation_) return;
    // A child of the view and not of the page, since a redraw while the question is open would
    // otherwise delete the box along with the old page.
    auto* box = new QMessageBox(this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(QMessageBox::Warning);
    box->setText(QStringLiteral("Удалить сетевой след?"));
    box->setInformativeText(QStringLiteral(
        "Дневные записи, список знакомых владельцев и словарь имён будут удалены, след выключится."));
    QPushButton* all = box->addButton(QStringLiteral("Удалить всё"), QMessageBox::DestructiveRole);
    box->addButton(QStringLiteral("Отмена"), QMessageBox::RejectRole);
    // Deletion hangs on this one button, so cancelling or closing the box changes nothing.
    connect(all, &QPushButton::clicked, this, [this] { keeper_.deleteTrail(); });
    confirmation_ = box;
    // Returns at once instead of waiting for the answer, so keeper updates go on being handled
    // while the box is up.
    box->open();
}
