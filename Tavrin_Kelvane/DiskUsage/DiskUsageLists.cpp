// The folders tab, the big-files tab and one advice row of the disk-usage screen.

#include "TavrinDesign/WritingDirection.hpp"
#include "Tavrin_Kelvane/DiskUsage/DiskUsageView.hpp"
#include "Tavrin_Kelvane/DiskUsage/DiskUsageWidgets.hpp"
#include "Tavrin_Kelvane/MenuBar/ValueTexts.hpp"
#include "VantorCore/Disk/DiskPlaces.hpp"

#include <QDateTime>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <chrono>

namespace DiskUsageListsFile {

using TavrinDesign::TextStyle;
using namespace DiskUsageWidgets;

const QString revealTip = QStringLiteral("Показать в файловом менеджере");

// The file manager's icon of a path; the computer's for the system's share.
QLabel* icon(const std::string& path, bool folder, int side, QWidget* parent) {
    // Created on the first call rather than at program start, when the application object might
    // not exist yet, and then shared by all rows.
    static QFileIconProvider provider;
    const QFileInfo info(qs(path));
    QIcon found = path == DiskUsage::systemEntryPath ? provider.icon(QAbstractFileIconProvider::Computer) : provider.icon(info);
    // A path gone since the walk keeps a plain icon of its kind.
    if (found.isNull()) {
        found = provider.icon(folder ? QAbstractFileIconProvider::Folder : QAbstractFileIconProvider::File);
    }
    auto* l = new QLabel(parent);
    // The pixmap may come out smaller than asked for; the fixed size keeps the texts of all rows
    // starting at the same place.
    l->setFixedSize(side, side);
    l->setPixmap(found.pixmap(side, side));
    return l;
}

QString kindTip(const DiskUsage::Kind& kind) {
    return qs(DiskUsageTexts::whatText(kind) + " — " + DiskUsageTexts::howText(kind));
}

QLabel* sizeText(std::int64_t bytes, QWidget* parent) {
    QLabel* l = label(qs(formatByteSize(bytes)), TextStyle::callout, false, parent);
    // One width for every row, aligned right, so the sizes form a column and whatever stands
    // before them lines up.
    l->setFixedWidth(70);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

}  // namespace DiskUsageListsFile


// Builds the tab for the folder chosen in the model, looked up by path in this report. When
// nothing is chosen or the path is no longer in the report, it falls back to the root. The
// returned widget has no parent, so the caller must place it. Navigation only changes the model;
// nothing here rebuilds the tab.
QWidget* DiskUsageView::foldersTab(const DiskUsage::Report& report) {
    const DiskUsage::Node* shown = nullptr;
    if (model().folder()) shown = DiskUsage::find(*model().folder(), report.root);
    if (!shown) shown = &report.root;
    // The handler below keeps this copy of the path, not the node pointer, which points into a
    // report that may be replaced before the click.
    const std::string shownPath = shown->path;

    auto* w = new QWidget;
    auto* col = DiskUsageWidgets::column(w, 6);
    auto* head = new QWidget(w);
    auto* h = DiskUsageWidgets::row(head, 6);
    if (shown->path != report.root.path) {
        auto* back = new DiskUsageWidgets::SymbolButton("chevron.backward", QString(), head);
        connect(back, &QToolButton::clicked, this, [this, shownPath] {
            const auto& current = model().report();
            // The click looks everything up again in the report of that moment: without a report
            // it does nothing, and if the folder has vanished from it the choice is cleared, which
            // leads back to the root.
            if (!current) return;
            if (const DiskUsage::Node* node = DiskUsage::find(shownPath, current->root)) goUp(*node);
            else model().setFolder(std::nullopt);
        });
        h->addWidget(back);
    }
    // At the root the volume's name stands as the title, in place of a path.
    const std::string title = shown->path == report.root.path
                                  ? report.volume.name
                                  : DiskUsageTexts::displayPath(shown->path, shown->name, model().home());
    QLabel* titleLabel = DiskUsageWidgets::middleCut(DiskUsageWidgets::qs(title), TavrinDesign::TextStyle::callout, false, false, head);
    QFont bold = titleLabel->font();
    bold.setWeight(QFont::DemiBold);
    titleLabel->setFont(bold);
    h->addWidget(titleLabel, 1);
    h->addWidget(DiskUsageWidgets::label(DiskUsageWidgets::qs(formatByteSize(shown->bytes)), TavrinDesign::TextStyle::callout, true, head));
    col->addWidget(head);

    auto* list = new QWidget;
    auto* rows = DiskUsageWidgets::column(list, 2);
    if (shown->children.empty()) {
        rows->addWidget(DiskUsageWidgets::label(QStringLiteral("Здесь нет папок крупнее 1 МБ."), TavrinDesign::TextStyle::caption, true, list));
    }
    // All bars of the list are measured against the shown folder, not the volume: in a folder of 1
    // GB, a child of 250 MB is passed with 1 GB as its scale. The minimum of 1 keeps the scale
    // above zero for a folder of 0 bytes.
    const std::int64_t scale = std::max<std::int64_t>(shown->bytes, 1);
    for (const DiskUsage::Node& child : shown->children) rows->addWidget(folderRow(child, scale, list));
    // Takes up the spare height, so a few rows stay together at the top instead of spreading out.
    rows->addStretch(1);
    auto* area = new QScrollArea(w);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The area becomes the owner of the list, which was created without a parent.
    area->setWidget(list);
    // Must come after setWidget(), which switches the list's background filling on. With both
    // fills off, the screen's own background shows through.
    area->viewport()->setAutoFillBackground(false);
    list->setAutoFillBackground(false);
    col->addWidget(area, 1);
    return w;
}

// One line of the folders tab: safety dot, icon, title over its kind, then the size or what stands
// in for it, and one button at the end. The scale is the shown folder's size, passed on to the
// bar.
QWidget* DiskUsageView::folderRow(const DiskUsage::Node& node, std::int64_t scale, QWidget* parent) {
    const DiskUsage::Kind kind = DiskUsage::kind(node.path, model().home());
    auto* r = new DiskUsageWidgets::Row(parent);
    r->setObjectName(DiskUsageWidgets::qs(node.path));
    auto* l = DiskUsageWidgets::row(r, 8);
    l->setContentsMargins(0, 3, 0, 3);
    // A folder can be entered only if it has children in the report and carries no lock. The
    // double click and the end button both follow this flag, so they cannot disagree.
    const bool opens = !node.children.empty() && !node.lock;
    // The handlers below capture this copy, because the node belongs to the report and may be gone
    // by the time of a click.
    const std::string path = node.path;
    r->onDoubleClick = [this, path, opens] {
        if (opens) model().setFolder(path);
    };

    auto* dot = new DiskUsageWidgets::Dot(DiskUsageTexts::safetyTint(kind.safety), 7, r);
    dot->setToolTip(DiskUsageListsFile::kindTip(kind));
    l->addWidget(dot);
    l->addWidget(DiskUsageListsFile::icon(node.path, node.isFolder, 18, r));
    auto* texts = new QWidget(r);
    auto* t = DiskUsageWidgets::column(texts, 0);
    t->addWidget(DiskUsageWidgets::middleCut(DiskUsageWidgets::qs(DiskUsageTexts::folderTitle(node, model().home())), TavrinDesign::TextStyle::callout, false, true, texts));
    t->addWidget(DiskUsageWidgets::middleCut(DiskUsageWidgets::qs(DiskUsageTexts::whatText(kind)), TavrinDesign::TextStyle::caption2, true, false, texts));
    l->addWidget(texts, 1);

    // The order of the cases matters. An unlocked folder has a size to show. For a locked one, a
    // running count is checked before the reason of the lock, so the spinner replaces the button
    // and a second count cannot be started from this row. A folder without access gets only words;
    // any other lock offers to count it separately.
    if (!node.lock) {
        l->addWidget(new DiskUsageWidgets::SizeBar(node.bytes, scale, DiskUsageTexts::safetyTint(kind.safety), r));
        l->addWidget(DiskUsageListsFile::sizeText(node.bytes, r));
    } else if (model().counting().contains(node.path)) {
        l->addWidget(new DiskUsageWidgets::Spinner(r));
    } else if (*node.lock == DiskUsage::Lock::noAccess) {
        l->addWidget(DiskUsageWidgets::label(QStringLiteral("нет доступа"), TavrinDesign::TextStyle::caption2, true, r));
    } else {
        auto* count = new QPushButton(QStringLiteral("Посчитать"), r);
        count->setFont(TavrinDesign::fontOfStyle(count->font(), TavrinDesign::TextStyle::caption));
        count->setToolTip(QStringLiteral("Посчитать размер этой папки отдельно"));
        connect(count, &QPushButton::clicked, this, [this, path] { model().count(path); });
        l->addWidget(count);
    }

    DiskUsageWidgets::SymbolButton* end = nullptr;
    // The last place holds one button in every row: a chevron that enters the folder, or a
    // magnifier that reveals it in the file manager. A locked folder therefore can still be
    // revealed.
    if (opens) {
        end = new DiskUsageWidgets::SymbolButton("chevron.forward", QString(), r);
        connect(end, &QToolButton::clicked, this, [this, path] { model().setFolder(path); });
    } else {
        end = new DiskUsageWidgets::SymbolButton("magnifyingglass", DiskUsageListsFile::revealTip, r);
        // The system's share keeps its magnifier but disabled, so its row has the same shape as
        // the others.
        end->setEnabled(node.path != DiskUsage::systemEntryPath);
        connect(end, &QToolButton::clicked, this, [this, path] { model().reveal(path); });
    }
    l->addWidget(end);
    return r;
}

// Lists the report's big files in the order the report has them. As in foldersTab(), the widget is
// returned without a parent for the caller to place.
QWidget* DiskUsageView::filesTab(const DiskUsage::Report& report) {
    auto* w = new QWidget;
    auto* col = DiskUsageWidgets::column(w, 4);
    col->setContentsMargins(TavrinDesign::leadingMargins(*w, {0, 0, 6, 0}));
    if (report.bigFiles.empty()) {
        col->addWidget(DiskUsageWidgets::label(QStringLiteral("Файлов крупнее 200 МБ нет."), TavrinDesign::TextStyle::caption, true, w));
    }
    for (const DiskUsage::BigFile& file : report.bigFiles) {
        // The report still holds files moved to the trash since it was made, so they are skipped
        // here by path and disappear without a new walk of the disk.
        if (model().trashed().contains(file.path)) continue;
        col->addWidget(fileRow(file, w));
    }
    col->addStretch(1);
    return w;
}

// One line of the files tab, with name over parent folder, the date if known, the size and two
// buttons. The kind is worked out from the path and the home folder, and sets the dot, its tooltip
// and whether the trash button works.
QWidget* DiskUsageView::fileRow(const DiskUsage::BigFile& file, QWidget* parent) {
    const DiskUsage::Kind kind = DiskUsage::kind(file.path, model().home());
    auto* r = new QWidget(parent);
    r->setObjectName(DiskUsageWidgets::qs(file.path));
    auto* l = DiskUsageWidgets::row(r, 8);
    auto* dot = new DiskUsageWidgets::Dot(DiskUsageTexts::safetyTint(kind.safety), 7, r);
    dot->setToolTip(DiskUsageListsFile::kindTip(kind));
    l->addWidget(dot);
    l->addWidget(DiskUsageListsFile::icon(file.path, false, 18, r));
    auto* texts = new QWidget(r);
    auto* t = DiskUsageWidgets::column(texts, 0);
    t->addWidget(DiskUsageWidgets::middleCut(DiskUsageWidgets::qs(DiskPlaces::lastComponent(file.path)), TavrinDesign::TextStyle::callout, false, true, texts));
    t->addWidget(DiskUsageWidgets::middleCut(DiskUsageWidgets::qs(DiskUsageTexts::displayPath(DiskPlaces::parentOf(file.path), "", model().home())),
                           TavrinDesign::TextStyle::caption2, true, false, texts));
    l->addWidget(texts, 1);
    // A file without a known modification time gets no date label; the stretched texts take over
    // its space.
    if (file.modified) {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(file.modified->time_since_epoch()).count();
        // The day is taken in local time: a file changed at 23:30 UTC shows the next day in a zone
        // three hours ahead.
        const QDate day = QDateTime::fromMSecsSinceEpoch(ms).toLocalTime().date();
        l->addWidget(DiskUsageWidgets::label(QLocale().toString(day, QStringLiteral("d MMM yyyy")), TavrinDesign::TextStyle::caption2, true, r));
    }
    l->addWidget(DiskUsageListsFile::sizeText(file.bytes, r));
    const std::string path = file.path;
    auto* show = new DiskUsageWidgets::SymbolButton("magnifyingglass", DiskUsageListsFile::revealTip, r);
    connect(show, &QToolButton::clicked, this, [this, path] { model().reveal(path); });
    l->addWidget(show);
    auto* trash = new DiskUsageWidgets::SymbolButton("trash", QStringLiteral("В Корзину"), r);
    // Files of a kind to keep cannot be trashed from here, but they can still be revealed.
    trash->setEnabled(kind.safety != DiskUsage::Safety::keep);
    // Captures the whole record by value, since trash() takes the record and not just its path,
    // and the report's own entry may be gone by then.
    connect(trash, &QToolButton::clicked, this, [this, file] { model().trash(file); });
    l->addWidget(trash);
    return r;
}

// Builds a row without a parent, for the caller to place. The explanation wraps, so the height of
// the row varies; the icon and the action button are aligned to the top to stay level with the
// title.
QWidget* DiskUsageView::adviceRow(const DiskUsage::Advice& advice) {
    auto* r = new QWidget;
    auto* l = DiskUsageWidgets::row(r, 8);
    l->setAlignment(Qt::AlignTop);
    l->addWidget(DiskUsageListsFile::icon(advice.path, true, 20, r), 0, Qt::AlignTop);
    auto* texts = new QWidget(r);
    auto* t = DiskUsageWidgets::column(texts, 1);
    auto* top = new QWidget(texts);
    auto* tl = DiskUsageWidgets::row(top, 6);
    // The stretch of 1 gives the title all spare width, which pushes the size to the end of the
    // line.
    tl->addWidget(DiskUsageWidgets::middleCut(DiskUsageWidgets::qs(DiskUsageTexts::adviceTitle(advice.path, advice.name, advice.kind, model().home())),
                            TavrinDesign::TextStyle::callout, false, true, top),
                  1);
    tl->addWidget(DiskUsageWidgets::label(DiskUsageWidgets::qs(formatByteSize(advice.bytes)), TavrinDesign::TextStyle::callout, false, top));
    t->addWidget(top);
    t->addWidget(DiskUsageWidgets::middleCut(DiskUsageWidgets::qs(DiskUsageTexts::adviceDetail(advice.path, advice.name, advice.kind, model().home())),
                           TavrinDesign::TextStyle::caption, true, false, texts));
    QLabel* how = DiskUsageWidgets::label(DiskUsageWidgets::qs(DiskUsageTexts::howText(advice.kind)), TavrinDesign::TextStyle::caption2, true, texts);
    how->setWordWrap(true);
    t->addWidget(how);
    l->addWidget(texts, 1);
    // actionButton() may return null for an action, and the row then ends with its texts.
    if (QWidget* button = actionButton(advice.kind.action, r)) l->addWidget(button, 0, Qt::AlignTop);
    return r;
}
