/*
 * Draws the move window from the model's state and turns clicks into calls on the model. It keeps
 * almost no state of its own: when the model emits changed(), a rebuild is scheduled, and
 * rebuild() replaces the whole content widget with one made from the current fields. Control thus
 * runs in a circle, from a click to the model, to changed(), to new widgets. Since any widget may
 * be replaced at the next pass of the event loop, handlers capture copies of ids and records, and
 * the accessors look widgets up anew.
 */
#include "Tavrin_Kelvane/Move/MoveView.hpp"

#include "TavrinDesign/ControlStyle.hpp"
#include "TavrinDesign/AdaptiveColor.hpp"
#include "TavrinDesign/Foreground.hpp"
#include "TavrinDesign/StatusColors.hpp"
#include "TavrinDesign/TextStyle.hpp"
#include "Tavrin_Kelvane/MenuBar/BarSymbols.hpp"
#include "Tavrin_Kelvane/MenuBar/SymbolMark.hpp"
#include "Tavrin_Kelvane/MenuBar/ValueTexts.hpp"
#include "Tavrin_Kelvane/Move/MoveModel.hpp"
#include "Tavrin_Kelvane/Move/MoveStrings.hpp"
#include "Tavrin_Kelvane/Move/MoveViewTexts.hpp"
#include "Tavrin_Kelvane/Move/MoveWidgets.hpp"
#include "Tavrin_Kelvane/Move/MoveWording.hpp"
#include "Tavrin_Kelvane/Queue/QueueWidgets.hpp"
#include "Tavrin_Kelvane/Queue/Spinner.hpp"
#include "Tavrin_Kelvane/SmallViews/Divider.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace moveView {
namespace {

using QueueWidgets::LineText;
using QueueWidgets::WrapText;
using TavrinDesign::TextStyle;

constexpr int margin = 16;
constexpr int minimumWidth = 500;
constexpr int minimumHeight = 240;
constexpr int symbolSide = 16;

QFont styled(const QWidget& widget, TextStyle style, bool semibold = false) {
    QFont font = TavrinDesign::fontOfStyle(widget.font(), style);
    if (semibold) font.setWeight(QFont::DemiBold);
    return font;
}

QString q(const std::string& text) { return QString::fromStdString(text); }

// The layout has no parent yet; it must be added to another layout, which then owns it.
QVBoxLayout* column(int spacing) {
    auto* layout = new QVBoxLayout();
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// The colour of links: a blue that reads on light and dark windows.
constexpr TavrinDesign::AdaptiveColor linkBlue{0.392, 0.667, 1.0, 0.0, 0.400, 0.850};

// A button that reads as a link: no frame, link blue; greyed when off.
QPushButton* linkButton(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setFlat(true);
    // In a dialog a push button is otherwise auto-default and could be pressed by Return.
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0 1px; }"));
    QPalette colours = parent->palette();
    // Set for the inactive group as well, so links keep their colour when the window loses focus.
    colours.setColor(QPalette::Active, QPalette::ButtonText, linkBlue.resolved(*parent));
    colours.setColor(QPalette::Inactive, QPalette::ButtonText, linkBlue.resolved(*parent));
    colours.setColor(QPalette::Disabled, QPalette::ButtonText, TavrinDesign::secondaryForeground(parent->palette()));
    button->setPalette(colours);
    // Maximum keeps the button at its text's width, so the empty part of the row is not clickable.
    button->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return button;
}

}  // namespace
}  // namespace moveView

// The model is held by reference and must outlive the view. The first rebuild is direct, so the
// view has its content and size before the event loop runs.
MoveView::MoveView(MoveModel& model, std::function<void()> close, QWidget* parent)
    : QWidget(parent), model_(model), close_(std::move(close)) {
    setMinimumSize(moveView::minimumWidth, moveView::minimumHeight);
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    connect(&model_, &MoveModel::changed, this, [this] { scheduleRebuild(); });
    rebuild();
}

// Joins the signals of one pass into a single rebuild: if an action emits changed() three times,
// the first starts the timer and the other two return here.
void MoveView::scheduleRebuild() {
    if (pending_) return;
    pending_ = true;
    // A check box or button that changed the model is still in its own handler.
    QTimer::singleShot(0, this, [this] {
        // rebuildNow() may have run in the meantime; it clears pending_, and the timer then has
        // nothing left to do.
        if (pending_) rebuild();
    });
}

// Rebuilds without waiting for the event loop, for a caller that needs the widgets to match the
// model at once. It must not be relied on to keep earlier widget pointers valid.
void MoveView::rebuildNow() { rebuild(); }

// Wrapped texts grow taller as they get narrower, so the width is settled first and the height is
// asked for that width; both are then held to the minimum size.
QSize MoveView::sizeHint() const {
    const int width = std::max(moveView::minimumWidth, layout_->minimumSize().width());
    const int height = layout_->hasHeightForWidth() ? layout_->heightForWidth(width) : layout_->sizeHint().height();
    return {width, std::max(moveView::minimumHeight, height)};
}

// Finds the box by the object name given in rebuild(). The search covers the present content
// alone, so a box of replaced content awaiting deletion is not returned; null when the item is not
// shown.
QCheckBox* MoveView::checkBox(const std::string& id) const {
    return content_ ? content_->findChild<QCheckBox*>(moveView::q("item:" + id)) : nullptr;
}

QPushButton* MoveView::restoreButton(const std::string& id) const {
    return content_ ? content_->findChild<QPushButton*>(moveView::q("restore:" + id)) : nullptr;
}

// Gathers the shown texts by widget type, in the order of the widget tree. Check boxes add
// nothing, since their titles are separate labels, and a combo box gives just its current entry.
std::vector<std::string> MoveView::texts() const {
    std::vector<std::string> out;
    if (!content_) return out;
    for (const QWidget* w : content_->findChildren<QWidget*>()) {
        if (const auto* line = dynamic_cast<const QueueWidgets::LineText*>(w)) out.push_back(line->text().toStdString());
        else if (const auto* wrap = dynamic_cast<const QueueWidgets::WrapText*>(w)) out.push_back(wrap->text().toStdString());
        else if (const auto* cut = dynamic_cast<const MiddleCutText*>(w)) out.push_back(cut->text().toStdString());
        else if (const auto* button = dynamic_cast<const QPushButton*>(w)) out.push_back(button->text().toStdString());
        else if (const auto* box = dynamic_cast<const QComboBox*>(w)) out.push_back(box->currentText().toStdString());
    }
    return out;
}

void MoveView::rebuild() {
    using namespace moveView;
    // Cleared first, so a change signalled from here on schedules a new rebuild.
    pending_ = false;
    // The old content is taken out of the layout and hidden at once, so it takes no space beside
    // the new one. It is deleted later because one of its widgets may still be handling an event.
    if (content_) {
        layout_->removeWidget(content_);
        content_->hide();
        content_->deleteLater();
    }
    content_ = new QWidget(this);
    // These point into the old content. They are reset because the new one may not have them: the
    // picker needs two usable disks, and the other folder link needs a chosen one.
    moveButton_ = doneButton_ = otherFolder_ = nullptr;
    picker_ = nullptr;
    layout_->addWidget(content_);

    const AppLanguage language = model_.language();
    const auto say = [language](std::string_view russian) { return q(MoveStrings::localized(russian, language)); };
    const auto sayWith = [language](std::string_view russian, const std::string& value) {
        return q(MoveStrings::localized(russian, value, language));
    };
    const QFont body = font();
    const QFont callout = styled(*this, TextStyle::callout);
    const QFont caption = styled(*this, TextStyle::caption);
    const QFont headline = styled(*this, TextStyle::headline, true);
    const bool working = model_.working().has_value();
    // Taken once, so that the disk row and the folder list below agree on it.
    const std::optional<Relocation::Disk> chosen = model_.chosenDisk();

    auto* root = new QVBoxLayout(content_);
    root->setContentsMargins(margin, margin, margin, margin);
    root->setSpacing(12);

    // 1. The agent's proposal.
    if (model_.hasPendingSuggestion()) {
        auto* proposal = column(4);
        auto* header = new QHBoxLayout();
        header->setSpacing(6);
        header->addWidget(new SymbolMark(BarSymbols::sparkles, TavrinDesign::StatusColors::orange.resolved(*this), symbolSide,
                                         content_));
        header->addWidget(new LineText(say("ИИ предлагает перенести на внешний диск"), headline, Tint::primary, false, false,
                                       content_));
        header->addStretch(1);
        proposal->addLayout(header);
        if (!model_.suggestion()->reason.empty()) {
            proposal->addWidget(new WrapText(q(model_.suggestion()->reason), callout, Tint::secondary, 0, content_));
        }
        root->addLayout(proposal);
    }

    // 2. The disk.
    std::vector<Relocation::Disk> usable;
    std::copy_if(model_.disks().begin(), model_.disks().end(), std::back_inserter(usable),
                 [](const Relocation::Disk& d) { return !d.problem; });
    if (!usable.empty()) {
        auto* disk = column(2);
        auto* row = new QHBoxLayout();
        row->setSpacing(6);
        row->addWidget(new LineText(say("На диск"), body, Tint::secondary, false, false, content_));
        // A single usable disk leaves nothing to choose, so its name is plain text.
        if (usable.size() == 1) {
            row->addWidget(new LineText(q(usable.front().name), body, Tint::primary, false, false, content_));
        } else {
            picker_ = new QComboBox(content_);
            picker_->setObjectName(QStringLiteral("diskPicker"));
            picker_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
            for (const Relocation::Disk& d : usable) {
                // The path goes along as item data, because two disks may have the same name.
                picker_->addItem(q(d.name), q(d.path));
                if (d.path == model_.diskPath()) picker_->setCurrentIndex(picker_->count() - 1);
            }
            // A combo box selects its first entry by itself when filled; -1 undoes that, so no
            // disk looks chosen when the model has none.
            if (!chosen) picker_->setCurrentIndex(-1);
            // activated() fires for the user's choice and not for setCurrentIndex(), so filling
            // the box never writes back to the model.
            connect(picker_, &QComboBox::activated, this,
                    [this](int index) { model_.setDiskPath(picker_->itemData(index).toString().toStdString()); });
            row->addWidget(picker_);
        }
        row->addStretch(1);
        if (chosen) {
            row->addWidget(new LineText(sayWith("свободно %@", formatByteSize(chosen->freeBytes, language)), callout,
                                        Tint::secondary, false, true, content_));
        }
        disk->addLayout(row);
        if (chosen && !chosen->encrypted) {
            disk->addWidget(new WrapText(say("Диск не зашифрован: перенесённое можно прочитать на любом компьютере."), callout,
                                         Tint::secondary, 0, content_));
        }
        root->addLayout(disk);
    } else {
        auto* none = column(4);
        none->addWidget(new LineText(say("Подключите внешний диск в формате ext4"), headline, Tint::primary, false, false,
                                     content_),
                        0, Qt::AlignLeading);
        // No disk is usable here, so each one listed has a problem, shown after its name. With no
        // disks at all the headline stands alone.
        for (const Relocation::Disk& d : model_.disks()) {
            none->addWidget(new WrapText(q(d.name + ": " + moveProblemText(d.problem.value_or(""), language)), callout,
                                         Tint::secondary, 0, content_));
        }
        root->addLayout(none);
    }

    // 3. The folders.
    if (chosen || !model_.moved().empty()) {
        auto* folders = new QWidget();
        auto* list = new QVBoxLayout(folders);
        list->setContentsMargins(0, 0, 0, 0);
        list->setSpacing(12);
        if (chosen) {
            auto* offer = column(8);
            // The spinner appears while there is nothing to list. During a later refresh the
            // earlier rows stay until the new list is applied.
            if (model_.items().empty() && model_.measuring()) {
                auto* row = new QHBoxLayout();
                row->setSpacing(8);
                row->addWidget(new Spinner(folders));
                row->addWidget(new LineText(say("Считаю размеры…"), callout, Tint::primary, false, false, folders), 1);
                offer->addLayout(row);
            } else if (model_.items().empty()) {
                offer->addWidget(
                    new LineText(say("Больших папок для переноса не нашлось."), callout, Tint::secondary, false, false, folders),
                    0, Qt::AlignLeading);
            }
            for (const Relocation::Candidate& item : model_.items()) {
                auto* row = new QWidget(folders);
                row->setToolTip(q(item.path));
                auto* line = new QHBoxLayout(row);
                line->setContentsMargins(0, 0, 0, 0);
                line->setSpacing(6);
                auto* box = new QCheckBox(row);
                box->setObjectName(q("item:" + item.id));
                // Set before toggled() is connected, so showing the present tick does not report
                // it back as a change.
                box->setChecked(model_.selected().contains(item.id));
                box->setAccessibleName(q(moveTitle(item.id, item.title, language)));
                // The id is captured by copy, because `item` refers to the model's list, which a
                // refresh replaces.
                connect(box, &QCheckBox::toggled, this, [this, id = item.id](bool on) { model_.setSelected(id, on); });
                line->addWidget(box, 0, Qt::AlignTop);
                auto* label = column(1);
                auto* top = new QHBoxLayout();
                top->addWidget(new MiddleCutText(q(moveTitle(item.id, item.title, language)), body, Tint::primary, row), 1);
                // "?" marks a size that is not known; such an item can be ticked but adds nothing
                // to the total on the move button.
                top->addWidget(new LineText(item.bytes ? q(formatByteSize(*item.bytes, language)) : QStringLiteral("?"),
                                            callout, Tint::secondary, false, true, row));
                label->addLayout(top);
                if (item.blocked) {
                    label->addWidget(new WrapText(q(moveProblemText(*item.blocked, language)), caption, Tint::orange, 0, row));
                } else {
                    label->addWidget(new LineText(item.regrows ? say("Без диска Mac начнёт этот кэш заново")
                                                               : say("Без диска будет недоступно"),
                                                  caption, Tint::secondary, false, false, row),
                                     0, Qt::AlignLeading);
                }
                line->addLayout(label, 1);
                // A blocked row stays visible with its reason but cannot be ticked. While a move
                // or restore runs, the other rows are disabled too, so the ticks stay as they are.
                row->setEnabled(!item.blocked && !working);
                offer->addWidget(row);
            }
            otherFolder_ = linkButton(say("Другая папка…"), folders);
            otherFolder_->setObjectName(QStringLiteral("otherFolder"));
            otherFolder_->setToolTip(say("Любая папка в вашей папке пользователя, кроме данных программ и облачных папок"));
            // The same conditions under which chooseFolder() would return at once.
            otherFolder_->setEnabled(!working && !model_.sizing());
            // Queued, so the click is finished before the folder dialog runs its own event loop; a
            // rebuild inside that loop can delete this button.
            connect(otherFolder_, &QPushButton::clicked, this, [this] { model_.chooseFolder(); }, Qt::QueuedConnection);
            offer->addWidget(otherFolder_, 0, Qt::AlignLeading);
            list->addLayout(offer);
        }
        if (!model_.moved().empty()) {
            auto* moved = column(6);
            moved->addWidget(new LineText(say("Уже перенесено"), body, Tint::secondary, false, false, folders), 0,
                             Qt::AlignLeading);
            for (const Relocation::Record& record : model_.moved()) {
                auto* row = new QWidget(folders);
                row->setToolTip(q(record.source + "\n→ " + record.destination));
                auto* line = new QHBoxLayout(row);
                line->setContentsMargins(0, 0, 0, 0);
                line->setSpacing(8);
                auto* names = column(1);
                names->addWidget(new MiddleCutText(q(moveTitle(record.id, record.title, language)), body, Tint::primary, row));
                names->addWidget(new LineText(q(MoveViewTexts::movedPlaceText(record, language)), caption, Tint::secondary,
                                              false, false, row),
                                 0, Qt::AlignLeading);
                names->addStretch(1);
                line->addLayout(names, 1);
                line->addWidget(new LineText(q(formatByteSize(record.bytes, language)), callout, Tint::secondary, false,
                                             true, row),
                                0, Qt::AlignTop);
                auto* back = linkButton(say("Вернуть на Mac"), row);
                back->setObjectName(q("restore:" + record.id));
                back->setEnabled(MoveViewTexts::restoreEnabled(model_, record));
                // The record is captured by copy, as refresh() replaces the model's list while
                // this button may still exist.
                connect(back, &QPushButton::clicked, this, [this, record] { model_.restore(record); }, Qt::QueuedConnection);
                line->addWidget(back, 0, Qt::AlignTop);
                moved->addWidget(row);
            }
            list->addLayout(moved);
        }
        // With a stretch of 1 the list takes the spare height of the window, ahead of the zero
        // stretch added below.
        root->addWidget(new FitOrScroll(folders, content_), 1);
    }

    // 4. The outcome of the last action.
    if (const std::optional<MoveModel::Message>& message = model_.message()) {
        root->addWidget(new WrapText(q(message->text), callout, message->ok ? Tint::green : Tint::orange, 0, content_));
    }

    // 5.-7. Space, a rule, the bottom row.
    root->addStretch(0);
    root->addWidget(horizontalDivider(content_));
    auto* bottom = new QHBoxLayout();
    bottom->setSpacing(8);
    // A move or restore comes before sizing when both are set. When neither runs, this refers to
    // the empty sizing title and no spinner is added.
    const std::optional<std::string>& busyTitle = working ? model_.working() : model_.sizing();
    if (busyTitle) {
        bottom->addWidget(new Spinner(content_));
        bottom->addWidget(new LineText(sayWith(working ? "Переношу: %@" : "Считаю размер: %@", *busyTitle), callout,
                                       Tint::secondary, true, false, content_),
                          1);
    }
    bottom->addStretch(1);
    doneButton_ = new QPushButton(say("Готово"), content_);
    doneButton_->setObjectName(QStringLiteral("done"));
    doneButton_->setAutoDefault(false);
    // Queued, because `close` may destroy this view, which must not happen inside the button's own
    // click handling. An empty `close` is allowed.
    connect(doneButton_, &QPushButton::clicked, this, [this] {
        if (close_) close_();
    }, Qt::QueuedConnection);
    bottom->addWidget(doneButton_);
    moveButton_ = new QPushButton(q(MoveViewTexts::moveButtonTitle(model_.selectedBytes(), language)), content_);
    moveButton_->setObjectName(QStringLiteral("move"));
    // Prominent, but not the default: Return never starts a move.
    moveButton_->setAutoDefault(false);
    TavrinDesign::makeProminent(*moveButton_);
    // Enabled from the model's state at this rebuild; moveSelected() checks again for a disk and
    // for running work, so a late queued click does no harm.
    moveButton_->setEnabled(MoveViewTexts::moveButtonEnabled(model_));
    connect(moveButton_, &QPushButton::clicked, this, [this] { model_.moveSelected(); }, Qt::QueuedConnection);
    bottom->addWidget(moveButton_);
    root->addLayout(bottom);
    // A child created under a parent that is already on screen starts hidden, so it is shown
    // explicitly.
    content_->show();
    // The size hint depends on the content just built, so the surrounding layout is told to ask
    // for it again.
    updateGeometry();
}
