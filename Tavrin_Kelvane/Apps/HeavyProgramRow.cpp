/*
 * Shows one heavy program as a line of icon, name, tag, figures and quit button, all created once
 * in the constructor. set replaces the stored app and refreshes the texts and visibility; the
 * button reads that stored app when clicked, so it acts on the latest data. A force quit goes from
 * the button's context menu through a queued call to forceQuit, and from there to the actions
 * object.
 */
#include "Tavrin_Kelvane/Apps/HeavyProgramRow.hpp"

#include "TavrinDesign/KeptWidgets.hpp"
#include "Tavrin_Kelvane/Apps/AITag.hpp"
#include "Tavrin_Kelvane/Apps/AppActions.hpp"
#include "Tavrin_Kelvane/Apps/ProcessLists.hpp"
#include "Tavrin_Kelvane/MenuBar/ValueTexts.hpp"
#include "Tavrin_Kelvane/Queue/QueueWidgets.hpp"
#include "Tavrin_Kelvane/SmallViews/Tag.hpp"
#include "Tavrin_Kelvane/Suggestions/AppIcon.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

HeavyProgramRow::HeavyProgramRow(const AppGroup& app, AppActions& actions, QWidget* parent)
    : QWidget(parent), app_(app), actions_(actions) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    auto* icon = new TavrinDesign::KeptLabel(this);
    icon->setFixedSize(iconSide, iconSide);
    // Only the constructor sets the icon, so a row must stay with one app; the block keeps to this
    // by keying its rows by bundle path. The pixel ratio keeps the icon sharp: 16 points ask for
    // 32 pixels on a 2x screen.
    icon->setPixmap(appIcon(app.bundlePath, app.bundleID).pixmap(QSize(iconSide, iconSide), devicePixelRatioF()));
    row->addWidget(icon, 0, Qt::AlignVCenter);
    name_ = new QueueWidgets::LineText(QString(), font(), Tint::primary, true, false, this);
    row->addWidget(name_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    tag_ = aiTag(this);
    // Index 2 puts the tag right after the name: the icon is 0, the name 1, and the stretch moves
    // from 2 to 3.
    row->insertWidget(2, tag_, 0, Qt::AlignVCenter);
    figures_ = new QueueWidgets::LineText(QString(), font(), Tint::secondary, false, true, this);
    row->addWidget(figures_, 0, Qt::AlignVCenter);
    // Borderless: a tool button showing its title, no taller than the row's text.
    quit_ = new TavrinDesign::KeptToolButton(this);
    quit_->setAutoRaise(true);
    quit_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    quit_->setToolTip(QStringLiteral("Правый клик — закрыть принудительно"));
    quit_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(quit_, &QToolButton::clicked, this, [this] { actions_.quit(app_); });
    connect(quit_, &QToolButton::customContextMenuRequested, this, [this](const QPoint& at) {
        // Not run in place: the row may go while the alert is up.
        auto* menu = new QMenu;
        // The menu has no parent to delete it, so it deletes itself on closing.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        QAction* force = menu->addAction(QStringLiteral("Закрыть принудительно…"));
        // Queued, so the alert opens only after the menu has finished handling the click. The row
        // is the receiver, so Qt drops the call if the row is destroyed first.
        connect(force, &QAction::triggered, this, [this] { forceQuit(); }, Qt::QueuedConnection);
        menu->popup(quit_->mapToGlobal(at));
    });
    row->addWidget(quit_, 0, Qt::AlignVCenter);
    // Rows with and without the button stand equally high.
    setMinimumHeight(quit_->sizeHint().height());
}

void HeavyProgramRow::set(const AppGroup& app, AppSort sort) {
    app_ = app;
    const QString name = QString::fromStdString(app.name);
    name_->setText(name);
    setAccessibleName(name);
    // An AI agent gets the tag and a user app the quit button below; any other category gets
    // neither.
    tag_->setVisible(app.category == ProcessCategory::aiAgent);
    figures_->setText(QString::fromStdString(heavyProgramFigures(app, sort)));
    figures_->setToolTip(QString::fromStdString(appDetailText(app)));
    const bool quits = app.category == ProcessCategory::userApp;
    quit_->setVisible(quits);
    quit_->setText(QString::fromStdString(quitButtonTitle(app)));
    // Buttons in several rows can carry the same title, so the app's name is added to tell them
    // apart in a screen reader.
    quit_->setAccessibleName(quit_->text() + QStringLiteral(": ") + name);
}

// Visibility is taken relative to the row, so a user app's button is returned even while the
// window around it is hidden.
QToolButton* HeavyProgramRow::quitButton() const { return quit_->isVisibleTo(this) ? quit_ : nullptr; }

bool HeavyProgramRow::tagged() const { return tag_->isVisibleTo(this); }

QString HeavyProgramRow::figures() const { return figures_->text(); }

void HeavyProgramRow::forceQuit() {
    // A copy: the alert runs modally, and a new snapshot may take this row away meanwhile.
    const AppGroup app = app_;
    actions_.forceQuit(app);
}
