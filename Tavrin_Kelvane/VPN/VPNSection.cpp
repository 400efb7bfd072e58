/*
 * Builds the section's widgets once and then refreshes them from the controller. The constructor
 * lays everything out, ties the controller's changed signal to redraw and calls redraw for the
 * first state. redraw shows, hides or relabels the lasting widgets and builds the tunnel and drop
 * rows anew. Clicks on the switch, the ignore buttons and the watch-all link go the other way,
 * into the controller, and none of them redraws by itself. The lookups at the end find row widgets
 * by the type or object name that redraw gave them.
 */
#include "Tavrin_Kelvane/VPN/VPNSection.hpp"

#include "Tavrin_Kelvane/Settings/SettingsGroup.hpp"
#include "Tavrin_Kelvane/Windows/LayoutRows.hpp"
#include "Tavrin_Kelvane/Fans/PaneGroup.hpp"
#include "Tavrin_Kelvane/MenuBar/LinkButton.hpp"
#include "Tavrin_Kelvane/Options/CheckRow.hpp"
#include "Tavrin_Kelvane/Settings/SettingsSymbols.hpp"
#include "Tavrin_Kelvane/Settings/SettingsWindow.hpp"
#include "Tavrin_Kelvane/VPN/VPNController.hpp"
#include "Tavrin_Kelvane/VPN/VPNTexts.hpp"
#include "TavrinDesign/Foreground.hpp"
#include "TavrinDesign/ShortTime.hpp"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Cuts the time to whole milliseconds since the clock's epoch, which Qt takes as counted from
// 1970, and yields the machine's local time.
QDateTime local(Date date) {
    return QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count());
}

// Secondary text comes from paneNote; other text gets its caption look here. The plain format
// matters because drop lines carry tunnel names, which must not be read as markup.
QLabel* caption(QWidget* parent, bool secondary) {
    QLabel* label = secondary ? paneNote({}, parent, TavrinDesign::TextStyle::caption) : new QLabel(parent);
    if (!secondary) {
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setFont(TavrinDesign::fontOfStyle(label->font(), TavrinDesign::TextStyle::caption));
    }
    return label;
}


}  // namespace

VPNSection::VPNSection(VPNController& vpn, QWidget* parent) : Cards::CardSection(parent), vpn_(&vpn) {
    setTitle(QStringLiteral("VPN: отключения"));
    auto* body = new QWidget(this);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    none_ = caption(body, true);
    none_->setText(QStringLiteral("Сейчас VPN не подключён."));
    column->addWidget(none_);
    tunnels_ = new QWidget(body);
    tunnelRows_ = new QVBoxLayout(tunnels_);
    tunnelRows_->setContentsMargins(0, 0, 0, 0);
    tunnelRows_->setSpacing(4);
    column->addWidget(tunnels_);
    keepAwake_ = new CheckRow(QStringLiteral("Не давать Mac спать, пока VPN подключён"), [this](bool on) {
        // The guarded pointer is null once the controller is destroyed, so a late click does
        // nothing. The other handlers that call the controller check it for the same reason.
        if (vpn_) vpn_->setKeepAwake(on);
    }, body);
    column->addWidget(keepAwake_);
    keepAwakeNote_ = caption(body, true);
    keepAwakeNote_->setContentsMargins(keepAwake_->label()->x() + 22, 0, 0, 0);
    column->addWidget(keepAwakeNote_);
    notice_ = new LinkButton({}, body);
    notice_->setFont(TavrinDesign::fontOfStyle(notice_->font(), TavrinDesign::TextStyle::caption));
    connect(notice_, &QPushButton::clicked, this, [] { SettingsWindow::show("notifications"); });
    column->addWidget(notice_, 0, Qt::AlignLeading);
    dropsHeading_ = caption(body, true);
    dropsHeading_->setText(QStringLiteral("Последние отключения"));
    QFont heading = dropsHeading_->font();
    heading.setWeight(QFont::DemiBold);
    dropsHeading_->setFont(heading);
    dropsHeading_->setContentsMargins(0, 2, 0, 0);
    column->addWidget(dropsHeading_);
    drops_ = new QWidget(body);
    dropRows_ = new QVBoxLayout(drops_);
    dropRows_->setContentsMargins(0, 0, 0, 0);
    dropRows_->setSpacing(6);
    column->addWidget(drops_);
    watchAll_ = new LinkButton(QStringLiteral("Следить за всеми туннелями"), body);
    // Copies the caption font set on the notice link above, so this has to come after it.
    watchAll_->setFont(notice_->font());
    connect(watchAll_, &QPushButton::clicked, this, [this] {
        if (vpn_) vpn_->watchAll();
    });
    column->addWidget(watchAll_, 0, Qt::AlignLeading);
    blocks().begin();
    // The whole body goes in as a single block; redraw later works on the widgets inside it and
    // places no blocks.
    blocks().place<QWidget>("body", [body](QWidget*) { return body; });
    blocks().end();
    connect(&vpn, &VPNController::changed, this, [this] { redraw(); });
    // The signal reports only later changes, so the state at construction has to be drawn by hand.
    redraw();
}

void VPNSection::redraw() {
    if (!vpn_) return;
    const VPNController& vpn = *vpn_;
    setVisible(vpn.hasContent());
    none_->setVisible(vpn.up().empty());
    // A click on an ignore button may lead back here while that button is still emitting clicked,
    // so its row must not be destroyed on the spot.
    removeRowsLater(*tunnelRows_);
    for (const VPNController::Up& up : vpn.up()) {
        auto* row = new QWidget(tunnels_);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(new SettingsSymbols::SymbolView("lock.shield.fill", Tint::green, 14, row));
        auto* name = new QLabel(qtText(up.name), row);
        name->setTextFormat(Qt::PlainText);
        // tunnelNames collects labels by this object name; the time label in the same row has none
        // and is left out.
        name->setObjectName(QStringLiteral("tunnel"));
        line->addWidget(name);
        line->addStretch(1);
        QLabel* since = caption(row, true);
        since->setWordWrap(false);
        since->setText(QStringLiteral("с ") + TavrinDesign::shortTimeText(local(up.since).time()));
        line->addWidget(since);
        auto* ignore = new QToolButton(row);
        ignore->setAutoRaise(true);
        ignore->setIcon(SettingsSymbols::icon("eye.slash", TavrinDesign::secondaryForeground(palette()), 14, *this));
        ignore->setToolTip(QStringLiteral("Не следить за этим туннелем"));
        ignore->setAccessibleName(ignore->toolTip());
        // Captures a copy of the name: the click comes after the loop has ended, when a reference
        // into the controller's list could be stale.
        connect(ignore, &QToolButton::clicked, this, [this, name = up.name] {
            if (vpn_) vpn_->ignore(name);
        });
        line->addWidget(ignore);
        tunnelRows_->addWidget(row);
    }
    keepAwake_->setChecked(vpn.keepAwake());
    keepAwakeNote_->setText(vpn.holding() ? QStringLiteral("Сейчас держит. Экран гаснет и блокируется как обычно.")
                                          : QStringLiteral("Только на питании. Таймауты сервера VPN действуют как прежде."));
    notice_->setText(vpn.notify() ? QStringLiteral("Уведомление об отключении: включено")
                                  : QStringLiteral("Уведомление об отключении: выключено"));
    // The heading and the list hide together, so no heading stands above an empty space.
    dropsHeading_->setVisible(!vpn.drops().empty());
    drops_->setVisible(!vpn.drops().empty());
    removeRowsLater(*dropRows_);
    // Both bounds are needed: six drops give entries 0 to 3, two drops give 0 and 1.
    for (std::size_t i = 0; i < vpn.drops().size() && i < 4; ++i) {
        const VPNDrop& drop = vpn.drops()[i];
        auto* entry = new QWidget(drops_);
        auto* lines = new QVBoxLayout(entry);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(1);
        QLabel* when = caption(entry, false);
        // Only the line with the date and tunnel is named, so dropLines returns one string for
        // each entry and skips the explanation under it.
        when->setObjectName(QStringLiteral("drop"));
        when->setText(TavrinDesign::abbreviatedDateTimeText(local(drop.date)) + QStringLiteral(" · ") + qtText(drop.name));
        lines->addWidget(when);
        QLabel* why = caption(entry, true);
        why->setText(qtText(VPNTexts::explanation(drop)));
        lines->addWidget(why);
        dropRows_->addWidget(entry);
    }
    watchAll_->setVisible(!vpn.ignored().empty());
}

QStringList VPNSection::tunnelNames() const {
    QStringList names;
    // findChildren searches the whole subtree by default, which is needed here: the labels are
    // children of the row widgets, not of tunnels_ itself.
    for (const QLabel* label : tunnels_->findChildren<QLabel*>(QStringLiteral("tunnel"))) names << label->text();
    return names;
}

QStringList VPNSection::dropLines() const {
    QStringList lines;
    for (const QLabel* label : drops_->findChildren<QLabel*>(QStringLiteral("drop"))) lines << label->text();
    return lines;
}

// Each tunnel row holds exactly one tool button, so the button's index is the row's index. A
// negative index or one past the last row gives null.
QToolButton* VPNSection::ignoreButton(int row) const {
    const QList<QToolButton*> buttons = tunnels_->findChildren<QToolButton*>();
    return row >= 0 && row < buttons.size() ? buttons[row] : nullptr;
}
