/*
 * Shows a window for browsing, previewing, importing, exporting and applying colour schemes. Each
 * open() makes a fresh SchemeBrowserModel and rebuilds the widgets from it; the controls then
 * write the query, filter, selection and choice into that model, and syncControls, fillList and
 * showDetail bring the widgets back in line with it. Those three need a model to exist. Closing
 * calls restore() on the model and drops it, while the widgets stay until the next build(), which
 * is why the handlers test model_ first.
 */
#include "Tavrin_Kelvane/Terminals/TerminalSchemeWindow.hpp"

#include "TavrinDesign/Foreground.hpp"
#include "TermCore/Schemes/SchemeLibrary.hpp"
#include "Tavrin_Kelvane/Terminals/LicensePopover.hpp"
#include "Tavrin_Kelvane/Terminals/SchemePreview.hpp"
#include "Tavrin_Kelvane/Terminals/SchemeViews.hpp"
#include "Tavrin_Kelvane/Terminals/Terminals.hpp"
#include "Tavrin_Kelvane/Windows/BringForward.hpp"
#include "Tavrin_Kelvane/Windows/ShowCentred.hpp"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Serves as the caption of the import dialog and the tooltip of the import button; the dialog gets
// no name filter from it.
const QString fileKinds = QStringLiteral("Файл схемы iTerm2 (.itermcolors), Ghostty, kitty (.conf) или Warp (.yaml)");

QString formatTitle(SchemeFormat f) {
    switch (f.value()) {
    case SchemeFormat::iTerm: return QStringLiteral("iTerm2 (.itermcolors)");
    case SchemeFormat::ghostty: return QStringLiteral("Ghostty");
    case SchemeFormat::kitty: return QStringLiteral("kitty (.conf)");
    case SchemeFormat::warp: return QStringLiteral("Warp (.yaml)");
    }
    return {};
}

constexpr int windowMinimumWidth = 640;
constexpr int windowMinimumHeight = 440;
// A lower bound: build() widens the segments when their titles need more room.
constexpr int segmentsWidth = 230;
constexpr int choiceMaximum = 380;

QFrame* line(QFrame::Shape shape, QWidget* parent) {
    auto* f = new QFrame(parent);
    f->setFrameShape(shape);
    f->setFrameShadow(QFrame::Sunken);
    return f;
}

}  // namespace

// The window has no parent, so no other widget deletes it. The constructor makes just the frame
// and the default callbacks; the content waits for open(), because build() reads the model.
TerminalSchemeWindow::TerminalSchemeWindow(Terminals& terminals) : QWidget(nullptr, Qt::Window), terminals_(terminals) {
    setWindowTitle(QStringLiteral("Цветовые схемы"));
    setWindowFlag(Qt::WindowMinimizeButtonHint, false);
    setMinimumSize(windowMinimumWidth, windowMinimumHeight);
    resize(720, 520);
    new QVBoxLayout(this);
    layout()->setContentsMargins(0, 0, 0, 0);
    // The dialogs, the beep and the failure message are replaceable function members. The methods
    // using them test for an empty one before the call.
    chooseImportFile = [this]() -> std::optional<std::filesystem::path> {
        QFileDialog dialog(this, fileKinds);
        // One existing file can be chosen; a cancelled dialog and an empty selection both come
        // back as nothing, which the caller takes as "do nothing".
        dialog.setFileMode(QFileDialog::ExistingFile);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
        return std::filesystem::path(dialog.selectedFiles().front().toStdString());
    };
    chooseExportFile = [this](const QString& proposed) -> std::optional<std::filesystem::path> {
        QFileDialog dialog(this);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.selectFile(proposed);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
        return std::filesystem::path(dialog.selectedFiles().front().toStdString());
    };
    beep = [] { QApplication::beep(); };
    importFailed = [this] {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Не удалось прочитать файл схемы"),
                        QStringLiteral("Не удалось прочитать файл схемы"), QMessageBox::NoButton, this);
        // The box is made with NoButton so that this button, with its own title, is the one it
        // shows.
        box.addButton(QStringLiteral("ОК"), QMessageBox::AcceptRole);
        box.exec();
    };
}

// Covers destruction while a model is still held; after a normal close closeEvent() has already
// emptied model_ and nothing is left to restore.
TerminalSchemeWindow::~TerminalSchemeWindow() {
    if (model_) model_->restore();
}

void TerminalSchemeWindow::open(std::optional<std::string> profileID, std::optional<TerminalProfiles::Slot> slot) {
    // With a profile id the model works on that profile and gets no controller; without one it
    // gets the current controller. This test has to come before profileID is moved from below.
    TerminalWindowController* controller = profileID ? nullptr : terminals_.currentController();
    // The previous model is restored and destroyed before the next is constructed, so two never
    // exist together and the new one starts after the old one's restore().
    if (model_) model_->restore();
    model_.reset();
    model_ = std::make_unique<SchemeBrowserModel>(terminals_, controller, std::move(profileID), slot);
    build();
    // Centred on the first opening only; later ones leave the window where the user put it.
    if (!placed_) {
        centreOnScreen(*this);
        placed_ = true;
    }
    bringForward(*this);
}

QAbstractButton* TerminalSchemeWindow::filterButton(SchemeBrowserModel::Filter filter) const {
    // The enum value is the array index, so Filter must run from 0 to 2 in the order of the titles
    // in build().
    return filters_[static_cast<int>(filter)];
}

void TerminalSchemeWindow::build() {
    // Deleting the old content also deletes its child widgets and their connections. The member
    // pointers to controls refer to deleted widgets from here until each is assigned anew below.
    delete content_;
    content_ = new QWidget(this);
    layout()->addWidget(content_);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Search and filter.
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(16, 12, 16, 12);
    search_ = new QLineEdit(content_);
    search_->setPlaceholderText(QStringLiteral("Поиск"));
    search_->setClearButtonEnabled(true);
    bar->addWidget(search_, 1);
    auto* segments = new QWidget(content_);
    auto* segmentRow = new QHBoxLayout(segments);
    segmentRow->setContentsMargins(0, 0, 0, 0);
    segmentRow->setSpacing(0);
    auto* group = new QButtonGroup(segments);
    const QString titles[] = {QStringLiteral("Все"), QStringLiteral("Тёмные"), QStringLiteral("Светлые")};
    for (int i = 0; i < 3; ++i) {
        auto* b = new QToolButton(segments);
        b->setText(titles[i]);
        b->setCheckable(true);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        // The button's id is its index, which the idClicked handler casts straight to a Filter.
        group->addButton(b, i);
        segmentRow->addWidget(b);
        filters_[i] = b;
    }
    // A larger text widens the three segments past their usual width: each title whole.
    int titlesWidth = 0;
    for (const QAbstractButton* b : filters_) titlesWidth += b->sizeHint().width();
    // With titles needing 60, 90 and 100 pixels the sum of 250 replaces the usual 230; with a sum
    // of 200 the width stays 230.
    segments->setFixedWidth(std::max(segmentsWidth, titlesWidth));
    bar->addWidget(segments);
    column->addLayout(bar);

    // The list and the detail.
    auto* split = new QSplitter(Qt::Horizontal, content_);
    split->setChildrenCollapsible(false);
    list_ = new QListWidget(split);
    list_->setMinimumWidth(250);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    // The detail scrolls where the window, held to its screen, is too low for it at a
    // large text size; what it shows keeps its whole height.
    auto* detailArea = new QScrollArea(split);
    detailArea->setFrameShape(QFrame::NoFrame);
    detailArea->setWidgetResizable(true);
    detailArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* right = new QWidget(detailArea);
    right->setMinimumWidth(320);
    // The horizontal scroll bar is switched off, so the area must be wide enough for the content's
    // 320 pixels plus the vertical bar, or the right edge would be cut off.
    detailArea->setMinimumWidth(right->minimumWidth() + detailArea->verticalScrollBar()->sizeHint().width());
    auto* rightColumn = new QVBoxLayout(right);
    rightColumn->setContentsMargins(16, 16, 16, 16);
    rightColumn->setSpacing(12);
    detail_ = new QWidget(right);
    rightColumn->addWidget(detail_);
    new QVBoxLayout(detail_);
    detail_->layout()->setContentsMargins(0, 0, 0, 0);
    detail_->layout()->setSpacing(12);
    // Takes up the spare height, which keeps the detail at the top and the caption and licence
    // button at the bottom.
    rightColumn->addStretch(1);
    auto* caption = new QLabel(
        QStringLiteral("Схемы коллекции взяты из пакета Debian foot-themes, который распространяется по лицензии "
                       "MIT. В неё вошли только свободно лицензированные схемы; у каждой схемы свой автор."),
        right);
    caption->setWordWrap(true);
    QFont small = caption->font();
    small.setPointSizeF(small.pointSizeF() * 0.8);
    caption->setFont(small);
    QPalette secondary = caption->palette();
    secondary.setColor(QPalette::WindowText, TavrinDesign::secondaryForeground(palette()));
    caption->setPalette(secondary);
    rightColumn->addWidget(caption);
    auto* license = new QPushButton(QStringLiteral("Лицензия коллекции…"), right);
    license->setFlat(true);
    license->setFont(small);
    license->setCursor(Qt::PointingHandCursor);
    license->setStyleSheet(QStringLiteral("QPushButton { color: palette(link); border: none; padding: 0; text-align: left; }"));
    license_ = license;
    rightColumn->addWidget(license, 0, Qt::AlignLeft);
    detailArea->setWidget(right);
    split->addWidget(list_);
    split->addWidget(detailArea);
    // Extra width goes to the detail, not the list. The starting sizes, 290 and 430, add up to the
    // window's initial 720.
    split->setStretchFactor(1, 1);
    split->setSizes({290, 430});
    column->addWidget(split, 1);
    column->addWidget(line(QFrame::HLine, content_));

    // The action bar.
    auto* actions = new QHBoxLayout;
    actions->setContentsMargins(16, 12, 16, 12);
    actions->setSpacing(8);
    auto* importButton = new QPushButton(QStringLiteral("Импорт…"), content_);
    importButton->setToolTip(fileKinds);
    import_ = importButton;
    actions->addWidget(importButton);
    // A push button with a menu keeps room for its arrow beside the title.
    export_ = new QPushButton(QStringLiteral("Экспорт"), content_);
    auto* formats = new QMenu(export_);
    for (SchemeFormat f : SchemeFormat::allCases())
        connect(formats->addAction(formatTitle(f)), &QAction::triggered, this, [this, f] { exportScheme(f); });
    export_->setMenu(formats);
    actions->addWidget(export_);
    QFrame* divider = line(QFrame::VLine, content_);
    divider->setFixedHeight(16);
    actions->addWidget(divider);
    // The picker's label is its accessible name: shown, it would read "Применить" twice
    // along the bar, beside the button of the same name.
    choice_ = new QComboBox(content_);
    choice_->setAccessibleName(QStringLiteral("Применить"));
    for (const auto& [c, title] : model_->choices()) choice_->addItem(title);
    // At most 380 wide, unless a larger text needs more for its longest entry.
    choice_->setMaximumWidth(std::max(choiceMaximum, choice_->minimumSizeHint().width()));
    actions->addWidget(choice_);
    actions->addStretch(1);
    cancel_ = new QPushButton(QStringLiteral("Отмена"), content_);
    actions->addWidget(cancel_);
    apply_ = new QPushButton(QStringLiteral("Применить"), content_);
    apply_->setDefault(true);
    apply_->setAutoDefault(true);
    actions->addWidget(apply_);
    column->addLayout(actions);

    // What the controls do.
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!model_) return;
        model_->query = text.toStdString();
        fillList();
    });
    connect(group, &QButtonGroup::idClicked, this, [this](int id) {
        if (!model_) return;
        model_->filter = static_cast<SchemeBrowserModel::Filter>(id);
        fillList();
    });
    // Clearing and refilling the list also changes the current item. Without the filling_ test
    // those changes would be taken for the user's choice and sent to the model's select().
    connect(list_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (filling_ || !item || !model_) return;
        model_->select(item->data(Qt::UserRole).toString().toStdString());
        showDetail();
        syncControls();
    });
    // Connected after the entries were added: the first addItem() makes index 0 current, and an
    // earlier connection would have overwritten the model's choice with the first entry.
    connect(choice_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!model_) return;
        const auto all = model_->choices();
        // An index of -1 means that no entry is current, and it leaves the choice as it was.
        if (index >= 0 && static_cast<std::size_t>(index) < all.size()) model_->choice = all[static_cast<std::size_t>(index)].first;
    });
    connect(importButton, &QPushButton::clicked, this, [this] { importScheme(); });
    connect(license, &QPushButton::clicked, this, [license] {
        const std::string_view text = SchemeLibrary::licenseText();
        // The length is passed explicitly because a string_view need not end in a zero byte.
        showLicensePopover(*license, QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    });
    connect(cancel_, &QPushButton::clicked, this, [this] { close(); });
    // apply() must come before close(), since closeEvent() destroys the model. restore() is
    // therefore called after apply() as well, on the same model.
    connect(apply_, &QPushButton::clicked, this, [this] {
        if (model_) model_->apply();
        close();
    });
    syncControls();
    fillList();
    showDetail();
    // The window is never narrower than its controls' whole texts need.
    setMinimumSize(layout()->minimumSize().expandedTo(QSize(windowMinimumWidth, windowMinimumHeight)));
    resize(size().expandedTo(minimumSize()));
}

void TerminalSchemeWindow::syncControls() {
    // setChecked() does not emit idClicked, so this does not refill the list.
    filters_[static_cast<int>(model_->filter)]->setChecked(true);
    const auto all = model_->choices();
    // Setting the index runs the picker's handler, which writes the same choice back. A choice
    // missing from the list leaves the picker as it is.
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i].first == model_->choice) choice_->setCurrentIndex(static_cast<int>(i));
    // Without a selection there is no scheme to export or apply, so both buttons are disabled;
    // this has to run again whenever the selection may have changed.
    export_->setEnabled(model_->selection.has_value());
    apply_->setEnabled(model_->selection.has_value());
}

// Rebuilds the rows from the model's visible schemes. If the selected scheme is not among them no
// row becomes current, yet this method leaves model_->selection alone, so the detail and the
// buttons can still refer to a scheme the list does not show.
void TerminalSchemeWindow::fillList() {
    filling_ = true;
    list_->clear();
    for (const TerminalScheme& s : model_->visibleSchemes()) {
        auto* item = new QListWidgetItem(list_);
        // The name is the key that the selection handler hands back to the model.
        item->setData(Qt::UserRole, QString::fromStdString(s.name));
        item->setData(Qt::AccessibleTextRole, QString::fromStdString(s.name));
        auto* row = new SchemeRow(s, list_);
        // The list does not take a row's height from the widget placed in it, so the item needs
        // the size itself.
        item->setSizeHint(row->sizeHint());
        list_->setItemWidget(item, row);
        if (model_->selection == s.name) {
            list_->setCurrentItem(item);
            list_->scrollToItem(item, QAbstractItemView::PositionAtCenter);
        }
    }
    filling_ = false;
}

void TerminalSchemeWindow::showDetail() {
    QLayout* column = detail_->layout();
    // takeAt() passes ownership to the caller, and deleting a layout item does not delete its
    // widget, so both are deleted, the widget first while the item can still name it.
    while (QLayoutItem* item = column->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (!model_->selection) return;
    // The lookup returns a copy, and a fallback scheme when the name is unknown; the headline
    // shows the selected name itself.
    const TerminalScheme scheme = terminals_.profiles().scheme(*model_->selection);
    auto* name = new QLabel(QString::fromStdString(*model_->selection), detail_);
    QFont headline = name->font();
    headline.setPointSizeF(headline.pointSizeF() * 1.25);
    headline.setBold(true);
    name->setFont(headline);
    column->addWidget(name);
    column->addWidget(new SchemeSample(scheme, detail_));
    column->addWidget(new SchemePreview(scheme, 14, std::nullopt, detail_));
    column->addWidget(new SchemeCredit(scheme, detail_));
}

void TerminalSchemeWindow::importScheme() {
    if (!model_ || !chooseImportFile) return;
    // A cancelled dialog ends quietly, while a file the model does not accept is reported through
    // importFailed and leaves the list and detail as they were.
    std::optional<std::filesystem::path> file = chooseImportFile();
    if (!file) return;
    if (!model_->importScheme(*file)) {
        if (importFailed) importFailed();
        return;
    }
    // With signals blocked, clearing the field does not run the textChanged handler, so the list
    // is filled once, by the call below, after the controls follow the model.
    search_->blockSignals(true);
    search_->clear();
    search_->blockSignals(false);
    syncControls();
    fillList();
    showDetail();
}

void TerminalSchemeWindow::exportScheme(SchemeFormat format) {
    if (!model_ || !model_->selection || !chooseExportFile) return;
    // The scheme is copied before the dialog opens, and the calls after it are static, so the
    // export does not need the model once the dialog has returned.
    const TerminalScheme scheme = terminals_.profiles().scheme(*model_->selection);
    std::optional<std::filesystem::path> file = chooseExportFile(SchemeBrowserModel::exportFileName(scheme, format));
    if (!file) return;
    if (!SchemeBrowserModel::exportScheme(scheme, format, *file) && beep) beep();
}

// Runs for the cancel button, Escape, the apply button and the window frame alike. Emptying model_
// makes the handlers of the remaining widgets do nothing until open() supplies a new one.
void TerminalSchemeWindow::closeEvent(QCloseEvent* event) {
    if (model_) model_->restore();
    model_.reset();
    QWidget::closeEvent(event);
}

// A plain QWidget lacks a dialog's handling of Escape and the default button, so both are done
// here. Return and the keypad's Enter click the apply button when it is enabled; otherwise the key
// goes on to the base class.
void TerminalSchemeWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && apply_ && apply_->isEnabled()) {
        apply_->click();
        return;
    }
    QWidget::keyPressEvent(event);
}
