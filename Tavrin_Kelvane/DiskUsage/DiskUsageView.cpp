/*
 * Turns the model's current state into one tree of Qt widgets and sends what the user clicks back
 * to the model. The loop is one-way: a button calls the model, the model emits changed, and
 * rebuild() replaces the whole body, so no click handler edits widgets itself. The one short cut
 * is a progress tick, which writes through progressLabel_ and spinner_, two pointers that are
 * valid only for the body last built. Tab builders that read the report run behind tabContent(),
 * which checks that there is one.
 */
#include "Tavrin_Kelvane/DiskUsage/DiskUsageView.hpp"

#include "TavrinDesign/HueColors.hpp"
#include "TavrinDesign/LabelDirection.hpp"
#include "TavrinDesign/ShortTime.hpp"
#include "TavrinDesign/WritingDirection.hpp"
#include "Tavrin_Kelvane/DiskUsage/DiskUsageWidgets.hpp"
#include "Tavrin_Kelvane/MenuBar/ValueTexts.hpp"
#include "Tavrin_Kelvane/SmallViews/Divider.hpp"
#include "Tavrin_Kelvane/SmallViews/Tag.hpp"
#include "Tavrin_Kelvane/Windows/HowItWorks.hpp"

#include <QButtonGroup>
#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <chrono>

namespace DiskUsageViewFile {

using TavrinDesign::TextStyle;
using namespace DiskUsageWidgets;

// Qt counts milliseconds from the Unix epoch, so Date's clock has to count from there too. The
// cast drops any fraction of a millisecond. Callers take the date and time of day apart, which is
// why the result must be in the user's time zone.
QDateTime local(Date date) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(ms).toLocalTime();
}

QPushButton* smallButton(const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setFont(TavrinDesign::fontOfStyle(b->font(), TextStyle::caption));
    return b;
}

// Wraps content in a frameless area that scrolls only vertically. Being resizable, the area
// stretches content to its own width; what still does not fit sideways is cut off, since the
// horizontal bar is switched off.
QScrollArea* scrolled(QWidget* content, QWidget* parent) {
    auto* area = new QScrollArea(parent);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The area owns content from here on. Qt wants content's layout to be in place before this
    // call, so the tabs are built first and wrapped afterwards.
    area->setWidget(content);
    // This has to follow setWidget(), which turns the content's background filling on. Set
    // earlier, it would be undone and the content would paint a block over the window's
    // background.
    content->setAutoFillBackground(false);
    area->viewport()->setAutoFillBackground(false);
    return area;
}

}  // namespace DiskUsageViewFile


// The model is held by reference and must outlive the view. The connection has the view as its
// context, so it ends with the view. The signal tells only of changes, hence the direct rebuild()
// at the end for the first picture.
DiskUsageView::DiskUsageView(DiskUsageModel& model, std::function<void()> close, QWidget* parent)
    : QWidget(parent), model_(model), close_(std::move(close)) {
    setMinimumSize(640, 480);
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    connect(&model_, &DiskUsageModel::changed, this, [this](bool progressOnly) {
        // A tick is a light update only if the present body has a progress label. When it has
        // none, because the body was built while nothing was being counted, the tick falls through
        // to a full rebuild, which creates the label.
        if (progressOnly && progressLabel_) {
            progressLabel_->setText(DiskUsageWidgets::qs(model_.progressText()));
            if (spinner_) spinner_->step();
        } else {
            rebuild();
        }
    });
    rebuild();
}

// Makes a new body from the model and lets go of the old one. Sections are added from top to
// bottom, and only the tab content has a stretch factor, so it takes the spare height.
void DiskUsageView::rebuild() {
    if (body_) {
        layout_->removeWidget(body_);
        // A rebuild can start inside the click of a button that belongs to the old body. Deleting
        // that body at once would destroy the button while its signal is still running, so it is
        // hidden now and deleted by the event loop later.
        body_->hide();
        body_->deleteLater();
    }
    // Both pointers lead into the body just given up. They stay null unless statusLine() finds a
    // scan running; without the reset the next tick would write to a dying label.
    progressLabel_ = nullptr;
    spinner_ = nullptr;
    body_ = new QWidget(this);
    auto* col = DiskUsageWidgets::column(body_, 10);
    col->setContentsMargins(16, 16, 16, 16);
    // With a single volume there is nothing to choose, so the picker is left out.
    if (model_.volumes().size() >= 2) col->addWidget(picker());
    // The chosen volume is found by its path. If no volume has that path, the summary is left out
    // and the rest of the screen is still built.
    for (const DiskUsage::Volume& v : model_.volumes()) {
        if (v.path == model_.volumePath()) {
            col->addWidget(summary(v));
            break;
        }
    }
    col->addWidget(statusLine());
    col->addWidget(tabBar());
    QWidget* content = tabContent();
    content->setMinimumHeight(220);
    col->addWidget(content, 1);
    col->addWidget(horizontalDivider(body_));
    col->addWidget(footer());
    layout_->addWidget(body_);
    // Shown now, not on the next turn of the event loop, so what was asked shows at once.
    if (isVisible()) body_->show();
}

// One checkable button for each volume. A QButtonGroup is exclusive by default, so checking one
// button unchecks the others; the group is a child of the row and goes with it.
QWidget* DiskUsageView::picker() {
    auto* w = new QWidget(body_);
    auto* l = DiskUsageWidgets::row(w, 0);
    auto* group = new QButtonGroup(w);
    for (const DiskUsage::Volume& v : model_.volumes()) {
        auto* b = new QPushButton(DiskUsageWidgets::qs(v.name), w);
        b->setCheckable(true);
        b->setChecked(v.path == model_.volumePath());
        group->addButton(b);
        l->addWidget(b);
        // The path is copied into the handler because the loop variable is gone by the time of a
        // click.
        connect(b, &QPushButton::clicked, this, [this, path = v.path] { model_.open(path); });
    }
    w->setAccessibleName(QStringLiteral("Диск"));
    return w;
}

QWidget* DiskUsageView::summary(const DiskUsage::Volume& v) {
    auto* w = new QWidget(body_);
    auto* col = DiskUsageWidgets::column(w, 4);
    auto* title = new QWidget(w);
    auto* t = DiskUsageWidgets::row(title, 6);
    t->addWidget(DiskUsageWidgets::label(DiskUsageWidgets::qs(v.name), TavrinDesign::TextStyle::headline, false, title));
    if (!v.isInternal) t->addWidget(new Tag(QStringLiteral("внешний"), TavrinDesign::HueColors::blue, title));
    t->addStretch(1);
    t->addWidget(DiskUsageWidgets::label(DiskUsageWidgets::qs(formatUsedOfTotalFree(formatByteSize(DiskUsageTexts::usedBytes(v)), formatByteSize(v.totalBytes),
                                                formatByteSize(v.freeBytes))),
                       TavrinDesign::TextStyle::callout, true, title));
    col->addWidget(title);

    // The bar and the legend are fed from the same list, so their names, colours and order agree.
    // The bar gets a copy, as the legend loop below still reads this one.
    std::vector<DiskUsageTexts::Segment> segments = DiskUsageTexts::segments(model_.report(), v, model_.home());
    col->addWidget(new DiskUsageWidgets::UsageBar(segments, v.totalBytes, w));

    auto* legend = new QWidget(w);
    auto* g = DiskUsageWidgets::row(legend, 12);
    for (const DiskUsageTexts::Segment& s : segments) {
        auto* item = new QWidget(legend);
        auto* i = DiskUsageWidgets::row(item, 4);
        i->addWidget(new DiskUsageWidgets::Dot(s.tint, 7, item));
        i->addWidget(DiskUsageWidgets::label(DiskUsageWidgets::qs(s.name + " " + formatByteSize(s.bytes)), TavrinDesign::TextStyle::caption2, true, item));
        g->addWidget(item);
    }
    // Purgeable space is a note in the legend and has no segment in the bar. Zero or a negative
    // figure shows nothing.
    if (v.purgeableBytes >= 1) {
        QLabel* p = DiskUsageWidgets::label(DiskUsageWidgets::qs("очищаемое " + formatByteSize(v.purgeableBytes)), TavrinDesign::TextStyle::caption2, true, legend);
        p->setToolTip(QStringLiteral("Система освобождает его сама, когда место нужно"));
        g->addWidget(p);
    }
    g->addStretch(1);
    col->addWidget(legend);
    return w;
}

// Chooses between three states, a running scan first: while counting goes on, an earlier report is
// not mentioned even if the model still holds one. With neither scan nor report the row stays
// empty but keeps its place.
QWidget* DiskUsageView::statusLine() {
    auto* w = new QWidget(body_);
    auto* l = DiskUsageWidgets::row(w, 8);
    if (model_.scanning()) {
        // Kept in members so that progress ticks can reach the spinner and the label without a
        // rebuild.
        spinner_ = new DiskUsageWidgets::Spinner(w);
        l->addWidget(spinner_);
        progressLabel_ = DiskUsageWidgets::label(DiskUsageWidgets::qs(model_.progressText()), TavrinDesign::TextStyle::caption, true, w);
        l->addWidget(progressLabel_);
        l->addStretch(1);
        QPushButton* stop = DiskUsageViewFile::smallButton(QStringLiteral("Остановить"), w);
        connect(stop, &QPushButton::clicked, this, [this] { model_.stop(); });
        l->addWidget(stop);
    } else if (const auto& report = model_.report()) {
        const QString time = TavrinDesign::shortTimeText(DiskUsageViewFile::local(report->date).time());
        l->addWidget(DiskUsageWidgets::label(DiskUsageWidgets::qs(DiskUsageTexts::statusText(*report, time.toStdString())), TavrinDesign::TextStyle::caption, true, w));
        if (!report->complete) {
            l->addWidget(DiskUsageWidgets::tintedLabel(QStringLiteral("(не до конца)"), TavrinDesign::TextStyle::caption, DiskUsageTexts::Tint::orange, w));
        }
        l->addStretch(1);
        QPushButton* again = DiskUsageViewFile::smallButton(QStringLiteral("Пересчитать"), w);
        connect(again, &QPushButton::clicked, this, [this] { model_.scan(); });
        l->addWidget(again);
    } else {
        l->addStretch(1);
    }
    return w;
}

QWidget* DiskUsageView::tabBar() {
    auto* w = new QWidget(body_);
    auto* l = DiskUsageWidgets::row(w, 0);
    auto* group = new QButtonGroup(w);
    const std::pair<DiskUsageModel::Tab, const char*> tabs[] = {
        {DiskUsageModel::Tab::advice, "Советы"}, {DiskUsageModel::Tab::folders, "Папки"}, {DiskUsageModel::Tab::files, "Большие файлы"}};
    for (const auto& [tab, text] : tabs) {
        auto* b = new QPushButton(QString::fromUtf8(text), w);
        b->setCheckable(true);
        b->setChecked(model_.tab() == tab);
        group->addButton(b);
        l->addWidget(b);
        // The init capture copies the tab's value, so the handler does not depend on the loop's
        // binding.
        connect(b, &QPushButton::clicked, this, [this, tab = tab] { model_.setTab(tab); });
    }
    return w;
}

// Must return a widget in every case, since rebuild() sets a minimum height on the result without
// testing it. Before the first report that is an empty widget, which holds the space between tab
// bar and footer.
QWidget* DiskUsageView::tabContent() {
    const auto& report = model_.report();
    if (!report) return new QWidget(body_);
    switch (model_.tab()) {
    case DiskUsageModel::Tab::advice: {
        QWidget* inner = adviceTab();
        // Room before the scroll bar, which stands at the left in right to left.
        inner->setContentsMargins(TavrinDesign::labelMargins(body_->layoutDirection(), QMargins(0, 0, 6, 0)));
        return DiskUsageViewFile::scrolled(inner, body_);
    }
    // The folders tab goes in as it is, while advice and files are wrapped in a scroll area here.
    case DiskUsageModel::Tab::folders: return foldersTab(*report);
    case DiskUsageModel::Tab::files: return DiskUsageViewFile::scrolled(filesTab(*report), body_);
    }
    return new QWidget(body_);
}

// Needs a report: it is dereferenced unchecked, and tabContent() has tested it. The parts are
// created without a parent and are adopted when the column takes them.
QWidget* DiskUsageView::adviceTab() {
    const DiskUsage::Report& report = *model_.report();
    auto* w = new QWidget;
    auto* col = DiskUsageWidgets::column(w, 12);
    if (!report.recent.empty()) col->addWidget(recentBox(report));
    // The move hint is offered for the startup volume only, and only if some folder was large
    // enough to be named.
    if (report.volume.isStartup) {
        const DiskUsageTexts::MoveHint hint = DiskUsageTexts::moveHint(report, model_.home());
        if (!hint.titles.empty()) col->addWidget(moveHint(hint));
    }
    // This list sets the order on screen. A level without advice yields a null section and leaves
    // no empty heading.
    for (const auto safety : {DiskUsage::Safety::safe, DiskUsage::Safety::review, DiskUsage::Safety::keep}) {
        if (QWidget* section = adviceSection(report, safety)) col->addWidget(section);
    }
    // Looks at the advice alone, so this sentence can stand below a box of recent growth.
    if (report.advice.empty()) {
        col->addWidget(DiskUsageWidgets::label(QStringLiteral("Крупного, что стоило бы разобрать, не нашлось."), TavrinDesign::TextStyle::callout, false, w));
    }
    // The scroll area may stretch this widget beyond its content; the stretch takes the surplus,
    // so the sections stay together at the top.
    col->addStretch(1);
    return w;
}

// Lists what grew, one line per change. The general "last week" heading is replaced by an exact
// date and time when the report knows since when it compares.
QWidget* DiskUsageView::recentBox(const DiskUsage::Report& report) {
    auto* w = new QWidget;
    auto* col = DiskUsageWidgets::column(w, 6);
    auto* head = new QWidget(w);
    auto* h = DiskUsageWidgets::row(head, 6);
    h->addWidget(new DiskUsageWidgets::SymbolMark("clock.arrow.circlepath", DiskUsageTexts::Tint::blue, 14, head));
    QString title = QStringLiteral("Заняло место за последнюю неделю");
    if (report.recentSince) {
        const QDateTime since = DiskUsageViewFile::local(*report.recentSince);
        title = QStringLiteral("Выросло с ") + QLocale().toString(since.date(), QStringLiteral("d MMM yyyy")) + " " +
                TavrinDesign::shortTimeText(since.time());
    }
    h->addWidget(DiskUsageWidgets::label(title, TavrinDesign::TextStyle::headline, false, head));
    h->addStretch(1);
    col->addWidget(head);
    for (const DiskUsage::Change& c : report.recent) {
        // A change is looked up by its path to get its kind, which then supplies the dot's colour,
        // both texts and the button.
        const DiskUsage::Kind kind = DiskUsage::kind(c.path, model_.home());
        auto* line = new QWidget(w);
        line->setToolTip(DiskUsageWidgets::qs(c.path));
        auto* r = DiskUsageWidgets::row(line, 8);
        r->setContentsMargins(TavrinDesign::leadingMargins(*line, {15, 0, 0, 0}));
        r->addWidget(new DiskUsageWidgets::Dot(DiskUsageTexts::safetyTint(kind.safety), 7, line));
        auto* texts = new QWidget(line);
        auto* t = DiskUsageWidgets::column(texts, 0);
        t->addWidget(DiskUsageWidgets::middleCut(DiskUsageWidgets::qs(DiskUsageTexts::adviceTitle(c.path, c.name, kind, model_.home())), TavrinDesign::TextStyle::callout,
                               false, true, texts));
        t->addWidget(DiskUsageWidgets::middleCut(DiskUsageWidgets::qs(DiskUsageTexts::adviceDetail(c.path, c.name, kind, model_.home())), TavrinDesign::TextStyle::caption2,
                               true, false, texts));
        // The texts take all the spare width and are cut in the middle when it runs short, so the
        // size and the button beside them stay whole.
        r->addWidget(texts, 1);
        r->addWidget(DiskUsageWidgets::label(DiskUsageWidgets::qs("+" + formatByteSize(c.bytes)), TavrinDesign::TextStyle::callout, false, line));
        if (QWidget* button = actionButton(kind.action, line)) r->addWidget(button);
        col->addWidget(line);
    }
    return w;
}

QWidget* DiskUsageView::moveHint(const DiskUsageTexts::MoveHint& hint) {
    auto* w = new QWidget;
    auto* col = DiskUsageWidgets::column(w, 4);
    auto* head = new QWidget(w);
    auto* h = DiskUsageWidgets::row(head, 6);
    h->addWidget(new DiskUsageWidgets::SymbolMark("externaldrive", DiskUsageTexts::Tint::secondary, 12, head));
    h->addWidget(DiskUsageWidgets::label(QStringLiteral("Можно перенести на внешний диск"), TavrinDesign::TextStyle::headline, false, head));
    h->addStretch(1);
    h->addWidget(DiskUsageWidgets::label(DiskUsageWidgets::qs(formatByteSize(hint.bytes)), TavrinDesign::TextStyle::callout, true, head));
    auto* move = new QPushButton(QStringLiteral("Перенести…"), head);
    connect(move, &QPushButton::clicked, this, [this] { model_.showMove(); });
    h->addWidget(move);
    col->addWidget(head);
    std::string titles;
    // The separator goes before each title but the first: "A" and "B" become "A, B", and a single
    // title has no comma.
    for (const std::string& t : hint.titles) titles += (titles.empty() ? "" : ", ") + t;
    QLabel* list = DiskUsageWidgets::label(DiskUsageWidgets::qs(titles), TavrinDesign::TextStyle::callout, true, w);
    list->setWordWrap(true);
    col->addWidget(list);
    return w;
}

// Returns null when the level has no advice, which adviceTab() tests. The heading's size is the
// sum of the rows below it: rows of 300 and 200 bytes give 500.
QWidget* DiskUsageView::adviceSection(const DiskUsage::Report& report, DiskUsage::Safety safety) {
    const std::vector<DiskUsage::Advice> items = DiskUsageTexts::adviceOf(report, safety);
    if (items.empty()) return nullptr;
    auto* w = new QWidget;
    auto* col = DiskUsageWidgets::column(w, 6);
    auto* head = new QWidget(w);
    auto* h = DiskUsageWidgets::row(head, 6);
    h->addWidget(new DiskUsageWidgets::Dot(DiskUsageTexts::safetyTint(safety), 9, head));
    h->addWidget(DiskUsageWidgets::label(DiskUsageWidgets::qs(DiskUsageTexts::safetyTitle(safety)), TavrinDesign::TextStyle::headline, false, head));
    h->addWidget(DiskUsageWidgets::middleCut(DiskUsageWidgets::qs(DiskUsageTexts::safetySubtitle(safety)), TavrinDesign::TextStyle::caption, true, false, head), 1);
    std::int64_t sum = 0;
    for (const DiskUsage::Advice& a : items) sum += a.bytes;
    h->addWidget(DiskUsageWidgets::label(DiskUsageWidgets::qs(formatByteSize(sum)), TavrinDesign::TextStyle::callout, true, head));
    col->addWidget(head);
    for (const DiskUsage::Advice& a : items) {
        QWidget* r = adviceRow(a);
        // A widget inherits its layout direction from its parent, so the row joins the section
        // before its leading margin is asked for.
        r->setParent(w);
        r->setToolTip(DiskUsageWidgets::qs(a.path));
        r->setContentsMargins(TavrinDesign::leadingMargins(*r, {15, 0, 0, 0}));
        col->addWidget(r);
    }
    return w;
}

// Returns null for an action without a label, and callers then add no button. The action is
// captured by value because it may belong to a local of the caller, as the kind in recentBox()
// does.
QWidget* DiskUsageView::actionButton(const DiskUsage::Action& action, QWidget* parent) {
    const std::optional<std::string> text = DiskUsageTexts::actionLabel(action);
    if (!text) return nullptr;
    QPushButton* b = DiskUsageViewFile::smallButton(DiskUsageWidgets::qs(*text), parent);
    connect(b, &QPushButton::clicked, this, [this, action] { model_.perform(action); });
    return b;
}

QWidget* DiskUsageView::footer() {
    auto* w = new QWidget(body_);
    auto* l = DiskUsageWidgets::row(w, 6);
    l->addWidget(DiskUsageWidgets::label(QStringLiteral("Только просмотр: удаляете вы."), TavrinDesign::TextStyle::caption, true, w));
    l->addWidget(new HowItWorks(QStringLiteral("Kelvane здесь только показывает. Удаляете вы, в файловом менеджере или в "
                                               "самой программе; ИИ может лишь посоветовать."),
                                w));
    l->addStretch(1);
    auto* done = new QPushButton(QStringLiteral("Готово"), w);
    connect(done, &QPushButton::clicked, this, [this] {
        // Calling an empty std::function throws, so a view made without a close callback ignores
        // the button.
        if (close_) close_();
    });
    l->addWidget(done);
    return w;
}

// Moves to the folder above. When no parent is found, because from is the root or is not in the
// present report, the chosen folder is cleared instead. Without a report nothing happens.
void DiskUsageView::goUp(const DiskUsage::Node& from) {
    const auto& report = model_.report();
    if (!report) return;
    const DiskUsage::Node* up = DiskUsageTexts::parent(from, report->root);
    if (up) model_.setFolder(up->path);
    else model_.setFolder(std::nullopt);
}

// Enters a folder only if it has children to show and carries no lock; for other nodes the call
// does nothing.
void DiskUsageView::open(const DiskUsage::Node& node) {
    if (!node.children.empty() && !node.lock) model_.setFolder(node.path);
}
