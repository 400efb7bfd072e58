/*
 * Shows one Mac's page and refreshes it in place from successive Options values. New inputs go
 * through update() into pending_, showLater() hands them to the event loop, and apply() then shows
 * either the waiting page or the form. Just one of the two exists at a time, and the pointers to
 * the widgets of the other are cleared when it is taken down. Within the form, fillApps() and
 * fillTasks() keep the existing rows when the list is the same and rewrite only their figures.
 * Clicks go out through the callbacks in the options.
 */
#include "Tavrin_Kelvane/Macs/MacDetail.hpp"

#include "Tavrin_Kelvane/Access/AccessLabel.hpp"
#include "Tavrin_Kelvane/Apps/ForceQuitConfirmation.hpp"
#include "Tavrin_Kelvane/Apps/ProcessLists.hpp"
#include "Tavrin_Kelvane/Macs/MacCard.hpp"
#include "Tavrin_Kelvane/Macs/MacCardTexts.hpp"
#include "Tavrin_Kelvane/MenuBar/ValueTexts.hpp"
#include "Tavrin_Kelvane/Settings/SettingsGroup.hpp"
#include "VantorCore/Actions/QuitPlan.hpp"
#include "VantorCore/Text/AppLanguage.hpp"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace macDetailFile {
namespace {

using TavrinDesign::TextStyle;

QString qt(const std::string& text) { return QString::fromStdString(text); }

// A row of a group: the name on the left, the figures and buttons on the right.
struct Row {
    // The layout is handed over without a parent: the caller must install it. The figures label is
    // returned so that later updates can change its text without rebuilding the row.
    QHBoxLayout* layout;
    QLabel* figures;
};

Row rowOf(const QString& name, const QString& figures, QWidget* owner) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(10, 4, 10, 4);
    QLabel* title = accessLabel(name, TextStyle::subheadline, Tint::primary, false, owner);
    // The name's own length is ignored in the layout, so a long name from the other Mac cannot
    // widen the page; it takes the space that is left, but at least 80 pixels.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    title->setMinimumWidth(80);
    row->addWidget(title, 1);
    QLabel* numbers = accessLabel(figures, TextStyle::caption, Tint::secondary, false, owner);
    row->addWidget(numbers);
    return {row, numbers};
}

// The sort menu, telling when its list closes.
class SortPicker : public QComboBox {
public:
    SortPicker(std::function<void()> closed, QWidget* parent) : QComboBox(parent), closed_(std::move(closed)) {}
    void hidePopup() override {
        // The base class closes the list first, so that held() no longer sees it open when the
        // callback asks for waiting inputs to be shown.
        QComboBox::hidePopup();
        closed_();
    }

private:
    std::function<void()> closed_;
};

// Whether two lists hold the same apps in the same order, with the same buttons.
bool sameApps(const std::vector<RemoteApp>& a, const std::vector<RemoteApp>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const RemoteApp& x, const RemoteApp& y) {
        return x.pid == y.pid && x.name == y.name && x.bundlePath == y.bundlePath && x.bundleID == y.bundleID &&
               x.quittable == y.quittable;
    });
}

bool sameTasks(const std::vector<RemoteTask>& a, const std::vector<RemoteTask>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const RemoteTask& x, const RemoteTask& y) { return x.pid == y.pid && x.name == y.name; });
}

// Puts `widget` at the end of `layout` and shows it with the page, so the page never goes
// without it between the rows taken out and the ones put in.
void place(QBoxLayout* layout, QWidget* widget) {
    layout->addWidget(widget);
    widget->show();
}

void clear(QLayout* layout) {
    // Takes out the items of this layout only, without going into nested layouts, so rows must be
    // put in as widgets. Hiding takes effect at once, while deletion waits for the event loop: a
    // click handler of the widget being removed may still be running. Deleting the item does not
    // delete its widget.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

}  // namespace
}  // namespace macDetailFile


MacDetail::MacDetail(Options options, QWidget* parent) : QWidget(parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // A new page has no open menu or alert, so its first inputs are applied directly, without the
    // queue.
    apply(std::move(options));
}

// The sort menu's list or the force-quit alert is open: what it belongs to stays.
bool MacDetail::held() const { return confirming_ || (sort_ && sort_->view()->isVisible()); }

void MacDetail::update(Options options) {
    // Newer inputs replace the ones still waiting, so only the latest are ever shown. When the
    // page is held, nothing is queued here; the end of the hold calls showLater().
    pending_ = std::move(options);
    if (!held()) showLater();
}

// Out of the call that let the page go, which may still run in a widget the page replaces.
void MacDetail::showLater() {
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Both conditions can change between queueing and running. After two quick updates the
            // first call shows the newest inputs and the second finds nothing left. If a menu has
            // opened meanwhile, the inputs stay in pending_ until it closes.
            if (!pending_ || held()) return;
            Options next = std::move(*pending_);
            // Emptied before apply() runs, so that inputs arriving during it are kept and not
            // wiped afterwards.
            pending_.reset();
            apply(std::move(next));
        },
        Qt::QueuedConnection);
}

void MacDetail::apply(Options options) {
    // Guarantees that the callback is never empty in options_, which lets forceQuit() call it
    // without a check.
    if (!options.confirmForceQuit) options.confirmForceQuit = [](const std::string& name) { return confirmForceQuit(name); };
    // Has to be worked out before options_ is overwritten below, since it compares old with new.
    // Without a form it is false, so a freshly built form always gets its summary.
    const bool sameSummary = scroll_ && options.status == options_.status && options.subtitle == options_.subtitle &&
                             options.notice == options_.notice;
    options_ = std::move(options);
    if (!options_.status) {
        showWaiting();
        return;
    }
    // The form must exist before anything is filled, because the fill functions use its layouts
    // and the sort key read while building it.
    if (!scroll_) buildForm();
    if (!sameSummary) fillSummary();
    fillApps();
    fillTasks();
}

// Nothing known yet: the turning indicator and the link line, in the middle.
void MacDetail::showWaiting() {
    // Every pointer into the form is dropped with it. The row lists must go too: if shownApps_
    // survived, the same apps coming back would look unchanged, and fillApps() would write to
    // labels that no longer exist.
    if (scroll_) {
        scroll_->hide();
        scroll_->deleteLater();
        scroll_ = nullptr;
        summary_ = apps_ = tasks_ = nullptr;
        sort_ = nullptr;
        notice_ = nullptr;
        appRows_.clear();
        shownApps_.clear();
        appFigures_.clear();
        taskRows_.clear();
        shownTasks_.clear();
        taskFigures_.clear();
    }
    // Built once and kept while the wait lasts; further updates change only the line of text.
    if (!waiting_) {
        waiting_ = new QWidget(this);
        auto* column = new QVBoxLayout(waiting_);
        column->setContentsMargins(0, 0, 0, 0);
        column->addStretch(1);
        auto* spinner = new QProgressBar(waiting_);
        // An empty range turns the progress bar into a busy indicator with no percentage.
        spinner->setRange(0, 0);
        spinner->setTextVisible(false);
        spinner->setFixedSize(80, 6);
        column->addWidget(spinner, 0, Qt::AlignHCenter);
        column->addSpacing(6);
        waitingLine_ = accessLabel(QString(), TavrinDesign::TextStyle::subheadline, Tint::secondary, false, waiting_);
        waitingLine_->setAlignment(Qt::AlignCenter);
        column->addWidget(waitingLine_, 0, Qt::AlignHCenter);
        column->addStretch(1);
        layout()->addWidget(waiting_);
        waiting_->show();
    }
    waitingLine_->setText(macDetailFile::qt(options_.subtitle));
}

void MacDetail::buildForm() {
    // The line is a child of the waiting widget and dies with it, so both pointers are cleared
    // together. This also lets showWaiting() build a new one if the status is lost again.
    if (waiting_) {
        waiting_->hide();
        waiting_->deleteLater();
        waiting_ = nullptr;
        waitingLine_ = nullptr;
    }
    auto* scroll = scroll_ = new QScrollArea(this);
    // Lets the page follow the width of the scroll area instead of keeping its own size.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    layout()->addWidget(scroll);
    auto* page = new QWidget(scroll);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(14);

    // The card, the reasons and the last answer.
    summary_ = new QVBoxLayout;
    summary_->setSpacing(6);
    column->addLayout(summary_);

    // The apps, in the owner's order.
    auto* header = new QHBoxLayout;
    header->addWidget(accessLabel(QStringLiteral("Программы"), TavrinDesign::TextStyle::headline, Tint::primary, false, page));
    header->addStretch(1);
    sort_ = new macDetailFile::SortPicker(
        [this] {
            // Closing the list ends a hold, so inputs that came while it was open are shown now.
            if (pending_) showLater();
        },
        page);
    sort_->setAccessibleName(QStringLiteral("Сортировка"));
    sort_->setToolTip(QString::fromStdString(appSortHelp()));
    for (const AppSort key : allAppSorts) sort_->addItem(macDetailFile::qt(appSortTitle(key)), static_cast<int>(key));
    // The stored order is selected before the signal is connected below. The other way round, this
    // first selection would store the key again and call fillApps() while apps_ is not yet made.
    sortKey_ = storedAppSort();
    sort_->setCurrentIndex(sort_->findData(static_cast<int>(sortKey_)));
    sort_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    connect(sort_, &QComboBox::currentIndexChanged, this, [this](int index) {
        sortKey_ = static_cast<AppSort>(sort_->itemData(index).toInt());
        storeAppSort(sortKey_);
        // Forgetting the shown apps makes fillApps() rebuild the rows in the new order.
        shownApps_.clear();
        fillApps();
    });
    header->addWidget(sort_);
    column->addLayout(header);
    auto* apps = new SettingsGroup(std::nullopt, page);
    // The rows live in a box of their own, so clearing apps_ removes them and leaves the
    // surrounding group in place.
    auto* appBox = new QWidget(apps);
    apps_ = new QVBoxLayout(appBox);
    apps_->setContentsMargins(0, 0, 0, 0);
    apps_->setSpacing(0);
    apps->add(appBox);
    column->addWidget(apps);

    // The agents' tasks, in the order received.
    tasks_ = new QVBoxLayout;
    tasks_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(tasks_);
    // Takes up spare height, so a short page stays at the top.
    column->addStretch(1);
    scroll->setWidget(page);
    scroll->show();
}

void MacDetail::fillSummary() {
    // Rebuilds the whole summary, as a card cannot be changed once made. Needs a status and a
    // built form; apply() sees to both.
    macDetailFile::clear(summary_);
    const RemoteStatus& status = *options_.status;
    QWidget* page = scroll_->widget();
    macDetailFile::place(summary_, new MacCard(status.macName, options_.subtitle, status, page));
    for (const std::string& reason :
         Language::lines(Language::current(), status.reasons, status.reasonsRu, status.reasonsHe))
        macDetailFile::place(summary_, accessLabel(macDetailFile::qt(reason), TavrinDesign::TextStyle::callout, Tint::primary, true, page));
    // The old label was removed by the clearing above, so the pointer must not outlive it when
    // there is no new notice.
    notice_ = nullptr;
    if (options_.notice) {
        notice_ = accessLabel(macDetailFile::qt(*options_.notice), TavrinDesign::TextStyle::callout, Tint::secondary, true, page);
        macDetailFile::place(summary_, notice_);
    }
}

void MacDetail::fillApps() {
    // Sorts by the key chosen on this Mac, so the sender's order does not decide the order of rows
    // here.
    std::vector<RemoteApp> apps = sorted(sortKey_, options_.status->apps);
    if (macDetailFile::sameApps(apps, shownApps_)) {
        // The same rows: only their figures move.
        for (std::size_t i = 0; i < apps.size(); ++i) {
            // The index is valid in all the lists: appRows_, appFigures_ and shownApps_ are filled
            // together, one entry per app. The buttons stay as they are and keep the app copied
            // when their row was made, which still agrees in every field that sameApps() compares.
            appRows_[i].figures = macDetailFile::qt(MacCardTexts::appFigures(apps[i], sortKey_));
            appFigures_[i]->setText(appRows_[i].figures);
        }
        shownApps_ = std::move(apps);
        return;
    }
    macDetailFile::clear(apps_);
    appRows_.clear();
    appFigures_.clear();
    QWidget* box = apps_->parentWidget();
    for (const RemoteApp& app : apps) {
        // Each row is a widget of its own because clear() removes widgets, not nested layouts.
        auto* line = new QWidget(box);
        const QString figures = macDetailFile::qt(MacCardTexts::appFigures(app, sortKey_));
        const macDetailFile::Row row = macDetailFile::rowOf(macDetailFile::qt(app.name), figures, line);
        line->setLayout(row.layout);
        AppRow shown{macDetailFile::qt(app.name), figures};
        if (app.quittable) {
            // The bundle path decides the buttons. The force button is added only when the plan is
            // to terminate the app; for simulators there is one button, with its own label. An app
            // that is not quittable gets neither.
            const QuitPlan plan = QuitPlan::forBundle(app.bundlePath);
            shown.close = new QPushButton(plan == QuitPlan::shutDownSimulators ? QStringLiteral("Выключить симуляторы")
                                                                               : QStringLiteral("Закрыть"),
                                          line);
            // The app is copied into the handler because the list being looped over is soon gone.
            // The callback is read from options_ at the time of the click, so it is the one from
            // the latest update.
            connect(shown.close, &QPushButton::clicked, this, [this, app] {
                if (options_.quit) options_.quit(app, false);
            });
            row.layout->addWidget(shown.close);
            if (plan == QuitPlan::terminateApp) {
                shown.force = new QPushButton(QStringLiteral("Принудительно…"), line);
                connect(shown.force, &QPushButton::clicked, this, [this, app] { forceQuit(app); });
                row.layout->addWidget(shown.force);
            }
        }
        macDetailFile::place(apps_, line);
        appRows_.push_back(shown);
        appFigures_.push_back(row.figures);
    }
    shownApps_ = std::move(apps);
}

// The alert runs a loop of its own; inputs that come meanwhile wait for its answer, and the
// answer is sent even when the page is gone by then.
void MacDetail::forceQuit(const RemoteApp& app) {
    // Copied to locals because the page, and options_ with it, may be destroyed while the alert is
    // open.
    const auto quit = options_.quit;
    const auto confirm = options_.confirmForceQuit;
    const QPointer<MacDetail> self(this);
    // From here held() is true, so update() only stores new inputs and the row that was clicked is
    // not rebuilt under the alert.
    confirming_ = true;
    const bool confirmed = confirm(app.name);
    // After the alert the members may be touched only if the page still exists; the guarded
    // pointer turns null when it does not.
    if (self) confirming_ = false;
    if (confirmed && quit) quit(app, true);
    // Shows what arrived during the alert, now that the hold is over.
    if (self && pending_) showLater();
}

void MacDetail::fillTasks() {
    const std::vector<RemoteTask>& tasks = options_.status->aiTasks;
    // An empty list never takes the short path: it goes on to the clearing below, which removes
    // the group left from earlier tasks.
    if (!tasks.empty() && macDetailFile::sameTasks(tasks, shownTasks_)) {
        for (std::size_t i = 0; i < tasks.size(); ++i) {
            taskRows_[i].figures = macDetailFile::qt(MacCardTexts::taskFigures(tasks[i]));
            taskFigures_[i]->setText(taskRows_[i].figures);
        }
        shownTasks_ = tasks;
        return;
    }
    macDetailFile::clear(tasks_);
    taskRows_.clear();
    taskFigures_.clear();
    shownTasks_ = tasks;
    // Without tasks there is no group at all, so no heading stands over nothing.
    if (tasks.empty()) return;
    QWidget* page = scroll_->widget();
    auto* group = new SettingsGroup(QStringLiteral("Ridero RE-агентов"), page);
    for (const RemoteTask& task : tasks) {
        const QString figures = macDetailFile::qt(MacCardTexts::taskFigures(task));
        const macDetailFile::Row row = macDetailFile::rowOf(macDetailFile::qt(task.name), figures, page);
        auto* stop = new QPushButton(QStringLiteral("Остановить"), page);
        // Works like the app buttons: the task is copied for the handler, while the callback is
        // looked up when clicked.
        connect(stop, &QPushButton::clicked, this, [this, task] {
            if (options_.stop) options_.stop(task);
        });
        row.layout->addWidget(stop);
        group->add(row.layout);
        taskRows_.push_back({macDetailFile::qt(task.name), figures, stop});
        taskFigures_.push_back(row.figures);
    }
    // The whole group is a single widget in tasks_, so one clear() takes away its heading and rows
    // together.
    macDetailFile::place(tasks_, group);
}

MacDetail::Options MacDetail::peerOptions(const std::shared_ptr<Remote::MacPeer>& peer, const std::string& relayHost) {
    Options options;
    options.status = MacCardTexts::shownStatus(*peer);
    options.subtitle = MacCardTexts::linkLine(peer->state(), peer->viaRelay(), relayHost);
    // The callbacks hold the peer weakly, so an open page does not keep it alive. Once the peer is
    // gone, a click on quit or stop does nothing.
    std::weak_ptr<Remote::MacPeer> weak = peer;
    options.quit = [weak](const RemoteApp& app, bool force) {
        if (auto held = weak.lock()) held->quit(app, force);
    };
    options.stop = [weak](const RemoteTask& task) {
        if (auto held = weak.lock()) held->stop(task);
    };
    // The notice is read whatever the link's state, but it appears only on the form: without a
    // status the waiting page shows just the link line. The confirmation callback is left empty
    // here, and apply() fills in the standard alert.
    options.notice = MacCardTexts::noticeText(peer->notice(), Language::current());
    return options;
}

MacDetail* MacDetail::forPeer(const std::shared_ptr<Remote::MacPeer>& peer, const std::string& relayHost,
                              QWidget* parent) {
    // The options are a snapshot of the peer at this moment. The page does not watch the peer;
    // later changes reach it when the caller passes new options to update().
    return new MacDetail(peerOptions(peer, relayHost), parent);
}
