/*
 * Draws the popover's footer and keeps its freshness note right as time passes. setUpdated()
 * stores the sample's time and showNote() makes, updates or removes the note. On the system clock
 * showNote() also arms a one-shot timer that calls it again once the sample should have gone
 * stale.
 */
#include "Tavrin_Kelvane/Popover/PopoverFooter.hpp"

#include "TavrinDesign/ControlStyle.hpp"
#include "TavrinDesign/DesignTokens.hpp"
#include "TavrinDesign/Foreground.hpp"
#include "TavrinDesign/FreshnessLabel.hpp"
#include "TavrinDesign/KeptWidgets.hpp"

#include <QDateTime>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int footerSpacing = 8;

// Rounds to whole milliseconds: 12.3456 seconds become 12346.
QDateTime toDateTime(Date date) {
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(Clock::secondsSince1970(date) * 1000.0)));
}

}  // namespace

PopoverFooter::PopoverFooter(QString source, std::function<Date()> now, QWidget* parent)
    : QWidget(parent), source_(std::move(source)), now_(std::move(now)) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(footerSpacing);
    auto* row = new QHBoxLayout;
    open_ = new TavrinDesign::KeptPushButton(QStringLiteral("Открыть Tavrin Kelvane"), this);
    open_->setDefault(false);
    // Keeps Enter in a dialog from pressing this button through Qt's auto-default rule.
    open_->setAutoDefault(false);
    open_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    open_->setToolTip(QStringLiteral(
        "Окно со всеми разделами: обзор, очередь ИИ, диск, программы, терминал, устройства, события"));
    TavrinDesign::makeProminent(*open_);
    connect(open_, &QPushButton::clicked, this, &PopoverFooter::openRequested);
    quit_ = new TavrinDesign::KeptPushButton(QStringLiteral("Выход"), this);
    quit_->setFlat(true);
    quit_->setAutoDefault(false);
    QPalette secondary = quit_->palette();
    secondary.setColor(QPalette::ButtonText, TavrinDesign::secondaryForeground(secondary));
    quit_->setPalette(secondary);
    connect(quit_, &QPushButton::clicked, this, &PopoverFooter::quitRequested);
    row->addWidget(open_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addWidget(quit_, 0, Qt::AlignVCenter);
    layout_->addLayout(row);
    staling_.setSingleShot(true);
    connect(&staling_, &QTimer::timeout, this, &PopoverFooter::showNote);
}

void PopoverFooter::setUpdated(std::optional<Date> updated) {
    // The same time with a note already there, or no time at all, changes nothing on the system
    // clock: the running timer goes on. A supplied clock is asked again, since its answer may
    // differ.
    if (updated == updated_ && (freshness_ || !updated)) {
        if (now_) showNote();  // a fixed clock may have moved
        return;
    }
    updated_ = updated;
    showNote();
}

void PopoverFooter::showNote() {
    // A timer still running was set for the earlier state; it is armed again below if needed.
    staling_.stop();
    if (!updated_) {
        // Deleting the widget also takes it out of the layout. The pointer must be cleared,
        // because it decides below whether a note is made or updated.
        delete freshness_;
        freshness_ = nullptr;
        return;
    }
    const QDateTime updated = toDateTime(*updated_);
    std::optional<QDateTime> fixedNow;
    if (now_) fixedNow = toDateTime(now_());
    // Kept from pass to pass: a note made anew would lay the whole menu out again.
    if (freshness_) {
        freshness_->setUpdated(updated, fixedNow);
    } else {
        freshness_ = new TavrinDesign::TavrinFreshness(updated, source_, staleAfter, fixedNow, this);
        layout_->insertWidget(0, freshness_, 0, Qt::AlignLeading);
        freshness_->show();
    }
    // The note works itself out again only every minute: on the system clock it is made
    // anew the moment the sample turns out of date.
    if (!now_ && !freshness_->isStale()) {
        // For a sample 10 seconds old, 20 are left and ceil(20.5) gives 21 seconds, so the timer
        // fires just after the limit, not before it. The upper bound of 60 seconds holds for a
        // sample stamped in the future; the note is then still fresh and the timer is armed again.
        const double left = staleAfter - Clock::secondsBetween(*updated_, Clock::now());
        staling_.start(static_cast<int>(std::clamp(std::ceil(left + 0.5) * 1000.0, 0.0, staleAfter * 2000.0)));
    }
}
