/*
 * Draws the settings of the internet guard as one body widget that is thrown away and built again
 * on each redraw. Signals from the guard, fan controller changes, palette changes and the fold
 * setters all end in scheduleRedraw, which merges them into one later redraw; build then reads
 * configuration, status and history afresh. Controls do not keep settings themselves: a click
 * calls the guard, and the next build shows the result. Only the three fold flags live in the
 * pane, because they must survive the replaced body.
 */
#include "Tavrin_Kelvane/NetGuard/InternetPane.hpp"

#include "TavrinDesign/DesignTokens.hpp"
#include "TavrinDesign/Foreground.hpp"
#include "TavrinDesign/StatusColors.hpp"
#include "TavrinDesign/WritingDirection.hpp"
#include "Tavrin_Kelvane/Fans/HelperNeededLine.hpp"
#include "Tavrin_Kelvane/Fans/PaneGroup.hpp"
#include "Tavrin_Kelvane/MenuBar/LinkButton.hpp"
#include "Tavrin_Kelvane/MenuBar/ValueTexts.hpp"
#include "Tavrin_Kelvane/NetGuard/NetGuardController.hpp"
#include "Tavrin_Kelvane/NetGuard/NetGuardSymbols.hpp"
#include "Tavrin_Kelvane/NetGuard/NetGuardTexts.hpp"
#include "Tavrin_Kelvane/Options/OptionPicker.hpp"
#include "Tavrin_Kelvane/Settings/SettingsGroup.hpp"
#include "Tavrin_Kelvane/Settings/SettingsSymbols.hpp"
#include "Tavrin_Kelvane/Settings/SettingsToggle.hpp"
#include "Tavrin_Kelvane/SmallViews/Tag.hpp"
#include "VantorCore/NetGuard/NetGuardProbe.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <limits>
#include <map>

namespace {

constexpr int paneRowSpacing = 10;
constexpr int paneSymbolSide = 14;
constexpr int paneStateSide = 11;
constexpr int paneButtonSide = 16;

// A symbol of the guard's drawings as an icon in one colour.
QIcon paneSymbolIcon(std::string_view name, const QColor& colour, int side) {
    // Twice the pixels at a ratio of 2, so drawing still uses coordinates from 0 to side: a side
    // of 14 gives a 28 by 28 pixmap that displays as 14.
    QPixmap pixmap(side * 2, side * 2);
    pixmap.setDevicePixelRatio(2);
    // A new pixmap has undefined contents, so it is cleared before the shape is filled in.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(NetGuardSymbols::path(name, QRectF(0, 0, side, side)), colour);
    return QIcon(pixmap);
}

// A borderless button's symbol `side` points square: `drawn` in the text colour, and in
// the fainter tertiary colour while the button is disabled.
QIcon paneButtonIcon(const std::function<QIcon(const QColor&)>& drawn, int side, const QWidget& widget) {
    QIcon icon = drawn(TavrinDesign::primaryForeground(widget.palette()));
    // With its own Disabled pixmap the icon shows this colour instead of one the style would
    // derive. Both colours are fixed here, so a palette change needs a new icon.
    icon.addPixmap(drawn(TavrinDesign::tertiaryForeground(widget.palette()))
                       .pixmap(QSize(side, side), widget.devicePixelRatioF()),
                   QIcon::Disabled);
    return icon;
}

struct PaneHealthMark {
    std::string_view symbol;
    Tint tint;
};

// suspect and portal get the same mark, as do the shapes of unknown and the final fallback; the
// health word beside the symbol is what tells them apart. There is no default case, so a compiler
// that checks enum switches can report a newly added state, and the last return covers a value
// outside the enum.
PaneHealthMark paneHealthMark(NetGuardHealth health) {
    switch (health) {
    case NetGuardHealth::unknown: return {"circle", Tint::secondary};
    case NetGuardHealth::ok: return {"checkmark.circle.fill", Tint::green};
    case NetGuardHealth::suspect: return {"exclamationmark.circle.fill", Tint::orange};
    case NetGuardHealth::down: return {"xmark.circle.fill", Tint::red};
    case NetGuardHealth::portal: return {"exclamationmark.circle.fill", Tint::orange};
    case NetGuardHealth::absent: return {"circle.dashed", Tint::secondary};
    }
    return {"circle", Tint::secondary};
}

// A switch of the settings bound to one flag of the guard's configuration.
SettingsToggle* paneToggle(NetGuardController& guardian, const QString& title, std::optional<QString> why,
                           bool NetGuardConfig::*field, QWidget* parent) {
    // The pointer to member picks the flag, so one function serves each boolean setting. Reading
    // goes to the live configuration and writing goes through updateConfig. The guard is captured
    // by reference and must outlive the toggle.
    return new SettingsToggle(title, std::move(why),
                              {[&guardian, field] { return guardian.config().*field; },
                               [&guardian, field](bool on) { guardian.updateConfig([&](NetGuardConfig& c) { c.*field = on; }); }},
                              parent);
}

QLabel* paneSecondary(const QString& text, QWidget* parent) { return paneNote(text, parent); }

// A picker bound to one number of the configuration.
QComboBox* panePicker(const QString& name, const std::vector<OptionPicker::Item>& items, std::int64_t current,
                  std::function<void(std::int64_t)> chosen, QWidget* parent) {
    QComboBox* box = OptionPicker::make(name, parent);
    OptionPicker::fill(box, items, current);
    // activated is sent for a user's choice only, not when code sets the index, so filling the box
    // cannot write a value back into the configuration. With the box as context, the connection
    // ends together with it.
    QObject::connect(box, qOverload<int>(&QComboBox::activated), box, [box, chosen = std::move(chosen)](int) {
        chosen(box->currentData().toLongLong());
    });
    return box;
}

QWidget* paneLabelled(const QString& title, QWidget* control, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(new QLabel(title, row));
    // The control arrives with another parent and moves under the row, so hiding or deleting the
    // row takes it along.
    control->setParent(row);
    layout->addWidget(control);
    layout->addStretch(1);
    return row;
}

// A disclosure: a link-styled toggle over content shown while it is open.
QWidget* paneDisclosure(const QString& title, bool open, std::function<void(bool)> toggled, QWidget* content,
                    QWidget* parent) {
    // The open state is fixed when the widget is made. A click does not unfold anything here: it
    // reports the opposite state, and the caller has to store that and build the disclosure again.
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // The triangle and its place depend on the reading direction, so the same value is used for
    // both.
    const Qt::LayoutDirection direction = box->layoutDirection();
    auto* head = new LinkButton(
        TavrinDesign::withLeadingMark(TavrinDesign::disclosureTriangle(open, direction), title, direction), box);
    head->setObjectName(QStringLiteral("disclosure"));
    QObject::connect(head, &LinkButton::clicked, box, [open, toggled = std::move(toggled)] { toggled(!open); });
    layout->addWidget(head, 0, Qt::AlignLeading);
    content->setParent(box);
    // The content exists even while folded and is merely hidden, so the caller pays for building
    // it in either state.
    content->setVisible(open);
    layout->addWidget(content);
    return box;
}

std::int64_t paneWhole(double value, std::int64_t fallback) {
    // Casting a NaN, an infinity or a double beyond the integer's range is undefined, so those
    // give the fallback. The limit lies a little below 2^63, about 9.22e18. Fractions are cut
    // toward zero: 7.9 becomes 7.
    return std::isfinite(value) && std::fabs(value) < 9e18 ? static_cast<std::int64_t>(value) : fallback;
}

}  // namespace

InternetPane::InternetPane(NetGuardController& guardian, const FanController& fans, std::function<Date()> now,
                           QWidget* parent)
    : QWidget(parent), guardian_(guardian), fans_(fans), now_(std::move(now)) {
    // A caller may pass its own clock; an empty function means the real one. This must be settled
    // before the first redraw, since build calls now_.
    if (!now_) now_ = [] { return Clock::now(); };
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Changes are redrawn later, but the first body is built directly at the end of the
    // constructor, so the pane has content as soon as it exists.
    connect(&guardian_, &NetGuardController::changed, this, [this] { scheduleRedraw(); });
    observation_ = fans_.observe([this] { scheduleRedraw(); });
    redraw();
}

void InternetPane::setShowOthers(bool open) {
    // The flag is stored before the redraw is scheduled, because the new body reads it. The click
    // that leads here comes from the disclosure about to be replaced, which is why the redraw must
    // not run at once.
    showOthers_ = open;
    scheduleRedraw();
}
void InternetPane::setShowChecks(bool open) {
    showChecks_ = open;
    scheduleRedraw();
}
void InternetPane::setShowHistory(bool open) {
    showHistory_ = open;
    scheduleRedraw();
}

void InternetPane::changeEvent(QEvent* event) {
    // Icons are painted into pixmaps with the palette's colours and do not follow a new palette by
    // themselves.
    if (event->type() == QEvent::PaletteChange) scheduleRedraw();
    QWidget::changeEvent(event);
}

void InternetPane::scheduleRedraw() {
    // A control of the old body may be the one whose signal led here: it goes later.
    if (pending_) return;
    // The first request sets the flag and starts the timer; further ones before it fires return
    // above, so ten changes in one event cost one redraw.
    pending_ = true;
    // The pane is the timer's context, so a pane destroyed in the meantime gets no call. The flag
    // is tested again because a direct redraw clears it and leaves this one nothing to do.
    QTimer::singleShot(0, this, [this] {
        if (pending_) redraw();
    });
}

void InternetPane::redraw() {
    // Cleared before building, so a change reported during the build schedules another redraw
    // instead of being lost.
    pending_ = false;
    if (body_) {
        // Deletion waits for the event loop, so for a moment both bodies are in the layout; hiding
        // the old one keeps it from taking up room or being seen.
        body_->hide();
        body_->deleteLater();
    }
    body_ = build();
    layout()->addWidget(body_);
    body_->show();
}

// Makes a complete new body from the guard's present state. The references and pointers into
// configuration, status and history serve only while this runs; callbacks that fire later must
// hold copies or go through guardian_.
QWidget* InternetPane::build() {
    auto* body = new QWidget(this);
    auto* stack = new QVBoxLayout(body);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);
    const NetGuardConfig& config = guardian_.config();
    const NetGuardStatus& status = guardian_.status();
    // The pickers capture this helper by copy, since the local is gone when a choice is made.
    auto edit = [this](std::function<void(NetGuardConfig&)> change) { guardian_.updateConfig(change); };

    // The switch and the state.
    auto* first = new SettingsGroup(std::nullopt, body);
    auto* guardSwitch = paneToggle(guardian_, QStringLiteral("Интернет-сторож"),
                                   QStringLiteral("Если на основном подключении пропал интернет, Mac перейдёт на "
                                                  "следующее и вернётся, когда основное заработает."),
                                   &NetGuardConfig::enabled, first);
    guardSwitch->setObjectName(QStringLiteral("guard"));
    first->add(guardSwitch);
    stack->addWidget(first);
    // With the guard off the switch stands alone: links, notices, checks and history are not
    // built.
    if (!config.enabled) {
        stack->addStretch(1);
        return body;
    }
    // Without a ready helper the line about it takes the place of the summary and its pause and
    // pin button. The sections below are built in both cases.
    if (fans_.helper().kind != FanController::HelperState::Kind::ready) {
        first->add(new HelperNeededLine(
            fans_, QStringLiteral("Переключает сеть помощник Kelvane. Пока он не включён, сторож только наблюдает."),
            first));
    } else {
        const NetGuardTexts::Summary summary = NetGuardTexts::summary(status, now_());
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        auto* icon = new QLabel(first);
        // A calm state is drawn in the palette's faint placeholder colour, so orange is kept for
        // states that want attention.
        const QColor hue = summary.calm ? palette().color(QPalette::PlaceholderText)
                                        : TavrinDesign::StatusColors::orange.resolved(palette());
        icon->setPixmap(paneSymbolIcon(summary.symbol, hue, paneSymbolSide).pixmap(paneSymbolSide, paneSymbolSide));
        row->addWidget(icon, 0, Qt::AlignTop);
        auto* text = new QLabel(QString::fromStdString(summary.text), first);
        text->setObjectName(QStringLiteral("summary"));
        text->setWordWrap(true);
        row->addWidget(text, 1);
        QPushButton* control = nullptr;
        // Paused is tested before pinned, so when both hold the button offers to resume; releasing
        // the pin is offered by a build that finds the guard no longer paused.
        if (config.paused) {
            control = new QPushButton(QStringLiteral("Продолжить"), first);
            connect(control, &QPushButton::clicked, this, [this] { guardian_.resume(); });
        } else if (config.pinned) {
            control = new QPushButton(QStringLiteral("Снова выбирать самому"), first);
            connect(control, &QPushButton::clicked, this, [this] { guardian_.unpin(); });
        } else {
            control = new QPushButton(QStringLiteral("Пауза"), first);
            // setMenu does not take ownership, so the menu is made a child of its button and goes
            // with it.
            auto* menu = new QMenu(control);
            menu->addAction(QStringLiteral("На час"), this, [this] { guardian_.pauseForHour(); });
            menu->addAction(QStringLiteral("Пока не включу"), this, [this] { guardian_.pauseUntilResumed(); });
            control->setMenu(menu);
        }
        control->setObjectName(QStringLiteral("control"));
        row->addWidget(control, 0, Qt::AlignTop);
        first->add(row);
    }

    // The links, shown and others.
    std::map<std::string, const NetGuardLinkStatus*> byId;
    // The map points into status.links and must not outlive this call. emplace keeps the first
    // entry should an id occur twice.
    for (const NetGuardLinkStatus& link : status.links) byId.emplace(link.service.id, &link);
    std::vector<const NetGuardLinkStatus*> shown, others;
    // Walking the configuration rather than the status gives the rows the configured order. A
    // configured link without a status yet is skipped, and a status without a configured link gets
    // no row.
    for (const NetGuardLink& configured : config.links) {
        auto found = byId.find(configured.id);
        if (found == byId.end()) continue;
        // One reason is enough to be listed openly: an absent Wi-Fi link or an absent paid one
        // stays in the main list, while an absent link that is neither goes under the fold.
        const NetGuardLinkStatus* link = found->second;
        (link->service.present || link->service.wifi || link->metered ? shown : others).push_back(link);
    }
    auto* links = new SettingsGroup(QStringLiteral("Подключения, по порядку"), body);
    // This also appears when links are known but all of them are under the fold.
    if (shown.empty()) links->add(paneSecondary(QStringLiteral("Ищу подключения…"), links));
    for (std::size_t i = 0; i < shown.size(); ++i) {
        // Neighbours are taken from the visible rows, not from the full configuration. With A, X,
        // B configured and X folded away, B's up arrow names A. The first row has no neighbour
        // above and the last none below.
        const std::string* above = i > 0 ? &shown[i - 1]->service.id : nullptr;
        const std::string* below = i + 1 < shown.size() ? &shown[i + 1]->service.id : nullptr;
        links->add(linkRow(*shown[i], above, below, links));
    }
    if (!others.empty()) {
        auto* content = new QWidget(links);
        auto* rows = new QVBoxLayout(content);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(10);
        // Folded rows get no neighbours, so their arrows are disabled and they cannot be reordered
        // from here.
        for (const NetGuardLinkStatus* link : others) rows->addWidget(linkRow(*link, nullptr, nullptr, content));
        links->add(paneDisclosure(QStringLiteral("Ничего не подключено: ") + QString::number(others.size()), showOthers_,
                              [this](bool open) { setShowOthers(open); }, content, links));
    }
    links->add(paneSecondary(QStringLiteral("«Платное» подключение проверяется редко, а его трафик считается."), links));
    stack->addWidget(links);

    // The notices.
    const bool anyPaid = std::any_of(config.links.begin(), config.links.end(), [](const NetGuardLink& l) { return l.metered; });
    auto* notices = new SettingsGroup(QStringLiteral("Уведомления на Mac"), body);
    // The titles are plain UTF-8 literals, hence the fromUtf8 in the loop; each is paired with the
    // flag it switches.
    const std::pair<const char*, bool NetGuardConfig::*> switches[] = {
        {"Переход на запасное подключение", &NetGuardConfig::notifySwitch},
        {"Возврат на основное", &NetGuardConfig::notifyBack},
        {"Интернета нет нигде", &NetGuardConfig::notifyDown},
    };
    for (const auto& [title, field] : switches)
        notices->add(paneToggle(guardian_, QString::fromUtf8(title), std::nullopt, field, notices));
    // Asks the configured links, so a paid link that has no status at the moment still brings up
    // this picker and the standby one below.
    if (anyPaid) {
        std::vector<OptionPicker::Item> items{{QStringLiteral("Не предупреждать"), 0}};
        for (std::int64_t mb : {500, 1000, 5000, 10000}) {
            // The item stores megabytes while the label is made from decimal bytes: 500 is stored
            // as 500 and formatted from 500,000,000. Zero is the entry for no warning.
            items.push_back({QString::fromStdString(formatDecimalBytes(static_cast<std::uint64_t>(mb) * 1'000'000)) +
                                 QStringLiteral(" в месяц"),
                             mb});
        }
        notices->add(paneLabelled(QStringLiteral("Предупредить о расходе на платном"),
                              panePicker(QStringLiteral("Предупредить о расходе на платном"), items, config.monthlyWarningMB,
                                     [edit](std::int64_t v) { edit([v](NetGuardConfig& c) { c.monthlyWarningMB = v; }); },
                                     notices),
                              notices));
    }
    stack->addWidget(notices);

    // The checks.
    auto* checks = new SettingsGroup(std::nullopt, body);
    auto* content = new QWidget(checks);
    auto* rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(10);
    std::vector<OptionPicker::Item> intervals;
    for (std::int64_t s : {5, 10, 30, 60}) intervals.push_back({QString::number(s) + QStringLiteral(" с"), s});
    // The configuration keeps seconds as a double and the picker works with whole numbers, so the
    // value is converted on the way in and back again in the callback. A value that cannot be
    // converted selects as 5.
    rows->addWidget(paneLabelled(QStringLiteral("Проверять каждые"),
                             panePicker(QStringLiteral("Проверять каждые"), intervals, paneWhole(config.interval, 5),
                                    [edit](std::int64_t v) { edit([v](NetGuardConfig& c) { c.interval = double(v); }); },
                                    content),
                             content));
    std::vector<OptionPicker::Item> failures;
    for (std::int64_t n : {2, 3, 5}) failures.push_back({QString::number(n), n});
    rows->addWidget(paneLabelled(QStringLiteral("Уходить после неудач подряд"),
                             panePicker(QStringLiteral("Уходить после неудач подряд"), failures, config.failuresToLeave,
                                    [edit](std::int64_t v) { edit([v](NetGuardConfig& c) { c.failuresToLeave = int(v); }); },
                                    content),
                             content));
    rows->addWidget(paneToggle(guardian_, QStringLiteral("Возвращаться на основное самому"),
                               QStringLiteral("Иначе Mac остаётся на запасном, пока оно работает."),
                               &NetGuardConfig::autoReturn, content));
    // How long the main link must hold matters only when the return is automatic, so the picker is
    // left out otherwise; its stored value is not touched.
    if (config.autoReturn) {
        const std::vector<OptionPicker::Item> holds = {
            {QStringLiteral("30 с"), 30}, {QStringLiteral("1 мин"), 60}, {QStringLiteral("2 мин"), 120}, {QStringLiteral("5 мин"), 300}};
        rows->addWidget(paneLabelled(QStringLiteral("Основное должно проработать"),
                                 panePicker(QStringLiteral("Основное должно проработать"), holds, paneWhole(config.returnHold, 60),
                                        [edit](std::int64_t v) { edit([v](NetGuardConfig& c) { c.returnHold = double(v); }); },
                                        content),
                                 content));
    }
    // Zero stands for checking only when needed; the other values are seconds, so 300 is the entry
    // for five minutes.
    if (anyPaid) {
        const std::vector<OptionPicker::Item> standby = {{QStringLiteral("только при нужде"), 0},
                                                         {QStringLiteral("каждую минуту"), 60},
                                                         {QStringLiteral("раз в 5 мин"), 300},
                                                         {QStringLiteral("раз в 15 мин"), 900}};
        rows->addWidget(paneLabelled(
            QStringLiteral("Запасное платное проверять"),
            panePicker(QStringLiteral("Запасное платное проверять"), standby, paneWhole(config.meteredStandbyInterval, 300),
                   [edit](std::int64_t v) { edit([v](NetGuardConfig& c) { c.meteredStandbyInterval = double(v); }); }, content),
            content));
    }
    rows->addWidget(paneSecondary(QString::fromStdString(NetGuardTexts::checksNote(NetGuardProbe::portalHostSetting())), content));
    // The fold's title is made from the configuration, so the closed section also has to be
    // rebuilt when a setting changes.
    checks->add(paneDisclosure(QString::fromStdString(NetGuardTexts::checksTitle(config)), showChecks_,
                           [this](bool open) { setShowChecks(open); }, content, checks));
    stack->addWidget(checks);

    // The last switches.
    const std::vector<NetGuardHistoryEntry>& history = guardian_.history();
    if (!history.empty()) {
        auto* past = new SettingsGroup(std::nullopt, body);
        auto* list = new QWidget(past);
        list->setObjectName(QStringLiteral("history"));
        auto* lines = new QVBoxLayout(list);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(6);
        // The sizes are unsigned, so the comparison comes before the subtraction; a short history
        // would otherwise wrap to a huge start. Were historyShown 10, 14 entries would start at
        // index 4 and 6 entries at 0.
        const std::size_t from = history.size() > historyShown ? history.size() - historyShown : 0;
        const QLocale locale;
        for (std::size_t i = from; i < history.size(); ++i) {
            const NetGuardHistoryEntry& entry = history[i];
            auto* line = new QWidget(list);
            line->setObjectName(QStringLiteral("historyLine"));
            auto* row = new QHBoxLayout(line);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(10);
            // Seconds become whole milliseconds by rounding, not cutting: 1.9996 s gives 2000 and
            // not 1999.
            const QDateTime when = QDateTime::fromMSecsSinceEpoch(
                static_cast<qint64>(std::llround(Clock::secondsSince1970(entry.event.date) * 1000)));
            auto* date = paneSecondary(locale.toString(when, QStringLiteral("d MMM HH:mm")), line);
            // The date stays on one line, and the sentence beside it takes the remaining width and
            // wraps.
            date->setWordWrap(false);
            row->addWidget(date, 0, Qt::AlignTop);
            // An entry may lack either name; the text function then receives an empty string for
            // it.
            auto* sentence = new QLabel(QString::fromStdString(NetGuardTexts::switchNotice(
                                            entry.event, entry.fromName.value_or(""), entry.toName.value_or(""), entry.bytes)),
                                        line);
            sentence->setWordWrap(true);
            row->addWidget(sentence, 1);
            lines->addWidget(line);
        }
        // The number counts the whole history, so it can be larger than the number of lines
        // listed.
        past->add(paneDisclosure(QStringLiteral("История переключений: ") + QString::number(history.size()), showHistory_,
                             [this](bool open) { setShowHistory(open); }, list, past));
        stack->addWidget(past);
    }
    stack->addStretch(1);
    return body;
}

// Builds one link's row: its switch, name and state, the paid box, the two order arrows and the
// pin. A null neighbour means there is nothing to swap with on that side.
QWidget* InternetPane::linkRow(const NetGuardLinkStatus& link, const std::string* above, const std::string* below,
                               QWidget* parent) {
    // Copied because the callbacks run long after this call, when the status entry that link
    // refers to may have been replaced.
    const std::string id = link.service.id;
    auto* row = new QWidget(parent);
    row->setObjectName(QString::fromStdString("link-" + id));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(paneRowSpacing);

    auto* enabled = new QCheckBox(row);
    enabled->setChecked(link.enabled);
    // clicked comes from the user and not from setChecked above, so building a row never writes to
    // the configuration. The link is found again by id at the time of the click.
    connect(enabled, &QCheckBox::clicked, this,
            [this, id](bool on) { guardian_.updateLink(id, [on](NetGuardLink& l) { l.enabled = on; }); });
    layout->addWidget(enabled, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto* nameLine = new QHBoxLayout;
    nameLine->setSpacing(6);
    auto* name = new QLabel(QString::fromStdString(link.service.name), row);
    // Decides both the heavier name and the tag, so the two cannot disagree within a row.
    const bool active = guardian_.status().active == id;
    if (active) {
        QFont bold = name->font();
        bold.setWeight(QFont::DemiBold);
        name->setFont(bold);
    }
    nameLine->addWidget(name);
    if (active) {
        nameLine->addWidget(new Tag(QStringLiteral("используется"),
                                    TavrinDesign::TavrinTokens::accent(TavrinDesign::TavrinTokens::App::kelvane), row));
    }
    nameLine->addStretch(1);
    texts->addLayout(nameLine);
    auto* stateLine = new QHBoxLayout;
    stateLine->setSpacing(4);
    const PaneHealthMark mark = paneHealthMark(link.health);
    auto* symbol = new SettingsSymbols::SymbolView(mark.symbol, mark.tint, paneStateSide, row);
    symbol->setObjectName(QStringLiteral("state"));
    stateLine->addWidget(symbol);
    // Health word and interface name are joined in one line, for example the word, a dot and
    // "en0". The month's traffic is added only for a paid link that has usage figures.
    std::string state = NetGuardTexts::healthWord(link.health) + " · " + link.service.bsd;
    if (link.metered && link.usage) {
        // Clamps the unsigned counter to the largest signed 64-bit value, so a larger count is
        // shown as that limit.
        state += " · за месяц " +
                 formatDecimalBytes(std::min<std::uint64_t>(link.usage->monthBytes, std::numeric_limits<std::int64_t>::max()));
    }
    stateLine->addWidget(paneSecondary(QString::fromStdString(state), row), 1);
    texts->addLayout(stateLine);
    layout->addLayout(texts, 1);

    auto* paid = new QCheckBox(QStringLiteral("Платное"), row);
    paid->setChecked(link.metered);
    connect(paid, &QCheckBox::clicked, this,
            [this, id](bool on) { guardian_.updateLink(id, [on](NetGuardLink& l) { l.metered = on; }); });
    layout->addWidget(paid);

    // Makes one arrow button and is called for each direction. It captures by reference, which is
    // fine only because it runs before linkRow returns; the click handler inside copies both ids
    // instead.
    auto move = [&](const char* text, std::string_view symbol, const std::string* neighbour, const char* objectName) {
        auto* button = new QToolButton(row);
        button->setIconSize(QSize(paneButtonSide, paneButtonSide));
        button->setIcon(paneButtonIcon(
            [&](const QColor& colour) { return SettingsSymbols::icon(symbol, colour, paneButtonSide, *row); },
            paneButtonSide, *row));
        button->setAutoRaise(true);
        button->setToolTip(QString::fromUtf8(text));
        button->setAccessibleName(QString::fromUtf8(text));
        button->setObjectName(QString::fromUtf8(objectName));
        // An arrow without a neighbour is disabled and not connected, but still takes its place,
        // so the columns line up from row to row.
        button->setEnabled(neighbour != nullptr);
        if (neighbour) {
            connect(button, &QToolButton::clicked, this,
                    [this, id, other = *neighbour] { guardian_.swapLinks(id, other); });
        }
        layout->addWidget(button);
    };
    move("Выше по порядку", "chevron.up", above, "up");
    move("Ниже по порядку", "chevron.down", below, "down");

    auto* pin = new QToolButton(row);
    pin->setIcon(paneButtonIcon([](const QColor& colour) { return paneSymbolIcon("pin", colour, paneSymbolSide); },
                                paneSymbolSide, *row));
    pin->setObjectName(QStringLiteral("pin"));
    pin->setAutoRaise(true);
    // A press opens the menu straight away; the button has no action of its own.
    pin->setPopupMode(QToolButton::InstantPopup);
    // The pin alone: no menu arrow beside it.
    pin->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    pin->setToolTip(QStringLiteral("Использовать только это"));
    pin->setAccessibleName(QStringLiteral("Использовать только это"));
    // A link whose switch is off cannot be pinned from its row.
    pin->setEnabled(link.enabled);
    // As with the push button, the tool button does not own a menu it is given, so the parent sees
    // to its deletion.
    auto* menu = new QMenu(pin);
    menu->addAction(QStringLiteral("Только это подключение, на час"), this, [this, id] { guardian_.pinForHour(id); });
    menu->addAction(QStringLiteral("Только это подключение, пока не отпущу"), this,
                    [this, id] { guardian_.pinUntilReleased(id); });
    pin->setMenu(menu);
    layout->addWidget(pin);
    return row;
}
