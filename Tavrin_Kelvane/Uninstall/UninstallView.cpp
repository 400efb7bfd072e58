/*
 * Lays out the uninstaller once, then redraws it from the model whenever the model reports a
 * change. User input goes the other way: the search field and the checkbox write to the model, and
 * the removal button passes through the confirmation questions before the model starts work. Parts
 * that come and go live in holder widgets whose content is rebuilt on each refresh, while the
 * search field, the list and the bottom bar stay the same widgets. Writing model values back into
 * the input widgets is done with their signals blocked, so a refresh doesn't feed itself.
 */
#include "Tavrin_Kelvane/Uninstall/UninstallView.hpp"

#include "TavrinDesign/ControlStyle.hpp"

#include "Tavrin_Kelvane/MenuBar/ValueTexts.hpp"
#include "Tavrin_Kelvane/Uninstall/UninstallAppList.hpp"
#include "Tavrin_Kelvane/Uninstall/UninstallDetails.hpp"
#include "Tavrin_Kelvane/Uninstall/UninstallFailuresPanel.hpp"
#include "Tavrin_Kelvane/Uninstall/UninstallModel.hpp"
#include "Tavrin_Kelvane/Uninstall/UninstallTexts.hpp"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace uninstallView {
namespace {

using TavrinDesign::TextStyle;

QString q(const std::string& s) { return QString::fromStdString(s); }

// A place in the column whose content is replaced as a whole; the old content goes once
// the event that replaced it is over (it may be what was clicked).
QWidget* slot(QWidget* parent) {
    auto* holder = new QWidget(parent);
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return holder;
}

// Takes over `content` by adding it to the holder's layout; null empties the holder and hides it,
// so it takes no room in the column.
void refill(QWidget* holder, QWidget* content) {
    QLayout* layout = holder->layout();
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            // Deferred deletion leaves the old widget alive for a while, so it is hidden now to
            // keep it from showing together with the new one.
            old->hide();
            old->deleteLater();
        }
        // takeAt hands the layout item to the caller, and deleting the item doesn't delete the
        // widget it pointed to.
        delete item;
    }
    if (content) layout->addWidget(content);
    holder->setVisible(content != nullptr);
}

}  // namespace
}  // namespace uninstallView

using namespace uninstallView;

// The model is kept by reference and must outlive the view. The hooks are completed before the
// list is created, so the list and the panels made later get callbacks that can be called without
// a check.
UninstallView::UninstallView(UninstallModel& model, std::function<void()> close, UninstallWidgets::Hooks hooks,
                             QWidget* parent)
    : QWidget(parent), model_(model), close_(std::move(close)), hooks_(UninstallWidgets::completed(std::move(hooks))) {
    const AppLanguage language = model_.language();
    // Child widgets inherit the direction, so this one call mirrors the whole column.
    if (language == AppLanguage::he) setLayoutDirection(Qt::RightToLeft);
    setMinimumSize(560, 420);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(16, 16, 16, 16);
    column_->setSpacing(10);

    bannerSlot_ = slot(this);
    captionSlot_ = slot(this);
    search_ = new QLineEdit(this);
    search_->setPlaceholderText(q(UninstallTexts::text("Поиск", language)));
    search_->setClearButtonEnabled(false);
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { model_.setQuery(text.toStdString()); });
    list_ = new UninstallAppList(model_, hooks_, this);
    detailsSlot_ = slot(this);
    outcomeSlot_ = slot(this);
    failuresSlot_ = slot(this);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    deleteNow_ = new QCheckBox(q(UninstallTexts::text("Удалять сразу, минуя Корзину", language)), this);
    deleteNow_->setObjectName(QStringLiteral("deleteNow"));
    deleteNow_->setFont(TavrinDesign::fontOfStyle(deleteNow_->font(), TextStyle::callout));
    connect(deleteNow_, &QCheckBox::toggled, this, [this](bool on) { model_.setDeleteNow(on); });

    auto* bar = new QHBoxLayout;
    chosenSize_ = UninstallWidgets::text({}, TextStyle::callout, Tint::primary, false, this);
    busy_ = UninstallWidgets::spinner(this);
    done_ = new QPushButton(q(UninstallTexts::text("Готово", language)), this);
    done_->setAutoDefault(false);
    connect(done_, &QPushButton::clicked, this, [this] {
        // The callback may be empty, and calling an empty std::function would throw.
        if (close_) close_();
    });
    primary_ = new QPushButton(this);
    // Prominent, but not the default: Return never starts a removal.
    primary_->setAutoDefault(false);
    TavrinDesign::makeProminent(*primary_);
    connect(primary_, &QPushButton::clicked, this, [this] { removeSelected(); });
    bar->addWidget(chosenSize_);
    bar->addStretch(1);
    bar->addWidget(busy_);
    bar->addWidget(done_);
    bar->addWidget(primary_);

    // The order of this list is the order on screen. The casts give the entries one common type,
    // without which the element type of the braced list can't be deduced.
    for (QWidget* w : {bannerSlot_, captionSlot_, static_cast<QWidget*>(search_), static_cast<QWidget*>(list_),
                       detailsSlot_, outcomeSlot_, failuresSlot_, static_cast<QWidget*>(divider),
                       static_cast<QWidget*>(deleteNow_)}) {
        column_->addWidget(w);
    }
    // The list alone has a stretch factor, so it takes up the spare height.
    column_->setStretchFactor(list_, 1);
    column_->addLayout(bar);
    connect(&model_, &UninstallModel::changed, this, [this] { refresh(); });
    // The first drawing needs all the widgets above to exist, because refresh uses them without
    // null checks.
    refresh();
}

// Needs a suggestion in the model, since the optional is read without a test; refresh calls this
// just for a pending one.
QWidget* UninstallView::banner() {
    const UninstallSuggestion& s = *model_.suggestion();
    auto* box = new QWidget(this);
    box->setObjectName(QStringLiteral("suggestion"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    auto* head = new QHBoxLayout;
    head->addWidget(UninstallWidgets::text(QStringLiteral("✦"), TextStyle::headline, Tint::orange, false, box));
    head->addWidget(UninstallWidgets::text(
                        q(UninstallTexts::text("ИИ предлагает удалить «%1»", model_.language(), {s.appName})),
                        TextStyle::headline, Tint::primary, true, box),
                    1);
    column->addLayout(head);
    if (!s.reason.empty())
        column->addWidget(UninstallWidgets::text(q(s.reason), TextStyle::callout, Tint::secondary, true, box));
    return box;
}

// Brings the widgets in line with the model's current state, reading it afresh each time, so it
// can be called after any change without knowing what changed.
void UninstallView::refresh() {
    const AppLanguage language = model_.language();
    const bool pending = model_.suggestion() && model_.suggestion()->status == "pending";
    refill(bannerSlot_, pending ? banner() : nullptr);
    refill(captionSlot_, UninstallWidgets::text(
                             q(UninstallTexts::text(
                                 model_.deleteNow()
                                     ? "Программа и выбранные файлы удаляются сразу, минуя Корзину: вернуть их будет нельзя."
                                     : "Программа и выбранные файлы уходят в Корзину: до её очистки всё можно вернуть.",
                                 language)),
                             TextStyle::caption, model_.deleteNow() ? Tint::orange : Tint::secondary, true, this));
    // Text that already matches is left alone, since setting it again would move the cursor to the
    // end while the user types. The blocker keeps a change that came from the model from going
    // back to it as a new query.
    if (search_->text().toStdString() != model_.query()) {
        const QSignalBlocker quiet(search_);
        search_->setText(q(model_.query()));
    }
    list_->refresh();
    refill(detailsSlot_, model_.selected() ? UninstallDetails::make(model_, hooks_, this) : nullptr);
    QLabel* outcome = nullptr;
    if (model_.message()) {
        // Files left over turn the message orange even when the model doesn't count the run as
        // failed.
        const bool warn = model_.failed() || !model_.remaining().empty();
        outcome = UninstallWidgets::text(q(*model_.message()), TextStyle::callout, warn ? Tint::orange : Tint::green,
                                         true, this, true);
        outcome->setObjectName(QStringLiteral("outcome"));
    }
    refill(outcomeSlot_, outcome);
    refill(failuresSlot_, model_.remaining().empty() ? nullptr : UninstallFailuresPanel::make(model_, hooks_, this));
    {
        // Blocked for the same reason: ticking the box from here must not call setDeleteNow again.
        const QSignalBlocker quiet(deleteNow_);
        deleteNow_->setChecked(model_.deleteNow());
    }
    deleteNow_->setEnabled(!model_.running());
    chosenSize_->setVisible(model_.selected().has_value());
    chosenSize_->setText(q(UninstallTexts::text("Выбрано: %1", language, {formatByteSize(model_.selectedBytes(), language)})));
    busy_->setVisible(model_.running() || model_.loading());
    primary_->setText(
        q(UninstallTexts::text(model_.deleteNow() ? "Удалить навсегда" : "Переместить в Корзину", language)));
    // These are the conditions removeSelected tests. Waiting for the leftover search means a
    // removal can't start before the list of files is known.
    primary_->setEnabled(model_.selected() && !model_.running() && !model_.findingLeftovers());
}

void UninstallView::removeSelected() {
    // The conditions are repeated because this method is public and can be called without the
    // button.
    if (!model_.selected() || model_.running() || model_.findingLeftovers()) return;
    // A copy, so both questions name the same app even if the model changes while a dialog is
    // open.
    const Uninstall::App app = *model_.selected();
    // A permanent deletion of a running app with force chosen asks twice, deletion first; a
    // refusal at either step returns before the model is told anything. A move to the Trash
    // without force asks nothing here.
    if (model_.deleteNow() && !hooks_.confirmDelete(app.name, model_.language())) return;
    if (model_.forceQuit() && app.running && !hooks_.confirmForceQuit(app.name)) return;
    model_.uninstall();
}
