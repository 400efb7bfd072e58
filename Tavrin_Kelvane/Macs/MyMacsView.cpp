/*
 * Shows the Macs section and keeps its picker, header and page in step with one selection key. A
 * change of selection or of the list runs `rebuildPicker`, `rebuildHeader` and `rebuildContent`,
 * which read that key, while news from the monitor or a single peer takes lighter paths that
 * update the page in place. Widgets are replaced through deferred deletion, because a rebuild is
 * often started by a click on one of them. Showing and hiding the view adds and removes one
 * watcher of the list. The add panel lies over the window and reports back through callbacks into
 * this view.
 */
#include "Tavrin_Kelvane/Macs/MyMacsView.hpp"

#include "LinkCore/RemoteIdentity.hpp"
#include "Tavrin_Kelvane/Access/AccessLabel.hpp"
#include "Tavrin_Kelvane/Settings/SettingsSymbols.hpp"
#include "Tavrin_Kelvane/Access/AccessTexts.hpp"
#include "Tavrin_Kelvane/Apps/AppActions.hpp"
#include "Tavrin_Kelvane/Macs/AddMacSheet.hpp"
#include "Tavrin_Kelvane/Macs/AllMacsView.hpp"
#include "Tavrin_Kelvane/Macs/MacDetail.hpp"
#include "Tavrin_Kelvane/Macs/MyMacs.hpp"
#include "Tavrin_Kelvane/Macs/ScreenButton.hpp"
#include "Tavrin_Kelvane/MenuBar/LinkButton.hpp"
#include "Tavrin_Kelvane/Monitor/Monitor.hpp"
#include "Tavrin_Kelvane/Popover/IgnoredQuitBanner.hpp"
#include "Tavrin_Kelvane/Windows/SheetOverlay.hpp"
#include "TermCore/Status/RemoteStatusBuilder.hpp"

#include <QButtonGroup>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace myMacsViewFile {
namespace {

// What the owner closes from this Mac's page is logged as coming from here.
constexpr const char* quitSource = "Мои Mac";

}  // namespace
}  // namespace myMacsViewFile


MyMacsView::MyMacsView(Monitor& monitor, MyMacs& macs, Options options, QWidget* parent)
    : QWidget(parent), monitor_(monitor), macs_(macs), watched_(&macs), options_(std::move(options)) {
    if (options_.localName.empty()) options_.localName = RemoteIdentity::deviceName();
    if (options_.relayHost.empty()) options_.relayHost = AccessTexts::relayHost();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    header_ = new QHBoxLayout;
    header_->setContentsMargins(16, 10, 16, 10);
    header_->setSpacing(10);
    picker_ = new QStackedWidget(this);
    picker_->setAccessibleName(QStringLiteral("Mac"));
    header_->addWidget(picker_);
    header_->addStretch(1);
    peerActions_ = new QWidget(this);
    auto* actions = new QHBoxLayout(peerActions_);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(10);
    header_->addWidget(peerActions_);
    add_ = new QPushButton(QStringLiteral("Добавить Mac…"), this);
    add_->setIcon(SettingsSymbols::icon("plus", palette().color(QPalette::ButtonText), 14, *this));
    connect(add_, &QPushButton::clicked, this, [this] { startAdding(); });
    header_->addWidget(add_);
    column->addLayout(header_);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setStyleSheet(QStringLiteral("color: palette(mid);"));
    column->addWidget(divider);
    body_ = new QVBoxLayout;
    body_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(body_, 1);

    connect(&macs_, &MyMacs::listChanged, this, [this] {
        // A Mac forgotten elsewhere: back to all of them.
        if (selection_ != "all" && selection_ != "this" && !selectedPeer()) selection_ = "all";
        rebuildPicker();
        rebuildHeader();
        rebuildContent();
    });
    connect(&macs_, &MyMacs::peerChanged, this, [this](const Remote::MacPeer* peer) { peerChanged(peer); });
    // Other changes of the monitor touch nothing shown here, so they cause no rebuilding of the
    // local status.
    connect(&monitor_, &Monitor::changed, this, [this](Monitor::Published which) {
        if (which == Monitor::Published::snapshot || which == Monitor::Published::ignoredQuit) monitorChanged();
    });
    // Comes before the first rebuild, since the pages take this Mac's status from `local_`. With
    // no sample yet it stays empty until `monitorChanged` fills it.
    if (const auto& snapshot = monitor_.snapshot()) local_ = RemoteBuilders::status(*snapshot, options_.localName, Clock::now());
    rebuildPicker();
    rebuildHeader();
    rebuildContent();
}

MyMacsView::~MyMacsView() {
    // A view destroyed while on screen still has to give its watcher count back; after a hide
    // event this does nothing.
    watch(false);
    // The panel is made for the window, not for this view, and its callbacks hold `this`, so it
    // must not outlive the view.
    if (sheet_) delete sheet_.data();
}

void MyMacsView::watch(bool on) {
    // Repeated show or hide events count once, which keeps the start and stop calls paired. When
    // the list is already destroyed there is nothing left to tell.
    if (on == watching_ || !watched_) return;
    watching_ = on;
    if (on) watched_->startWatching();
    else watched_->stopWatching();
}

void MyMacsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    watch(true);
}

void MyMacsView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    watch(false);
}

std::shared_ptr<Remote::MacPeer> MyMacsView::selectedPeer() const {
    // Gives null for "all", "this" and an id that is no longer listed. Callers rely on this to
    // tell a paired Mac's page from the others.
    for (const MyMacs::Peer& peer : macs_.peers())
        if (peer->id() == selection_) return peer;
    return nullptr;
}

void MyMacsView::select(const std::string& key) {
    if (key == selection_) return;
    // Set before the rebuilds, because all of them read it to decide what to check, show and
    // build.
    selection_ = key;
    rebuildPicker();
    rebuildHeader();
    rebuildContent();
}

void MyMacsView::rebuildPicker() {
    std::vector<std::pair<std::string, QString>> choices{{"all", QStringLiteral("Все Mac")},
                                                         {"this", QString::fromStdString(options_.localName)}};
    for (const MyMacs::Peer& peer : macs_.peers())
        choices.emplace_back(peer->id(), QString::fromStdString(peer->paired().macName));
    // Deletion waits for the event loop, as this may run inside the click of one of these very
    // segments or the menu's own signal; deleting the sender at once would leave its handler on
    // freed memory.
    while (picker_->count() > 0) {
        QWidget* old = picker_->widget(0);
        picker_->removeWidget(old);
        old->deleteLater();
    }
    segments_ = new QWidget(picker_);
    auto* row = new QHBoxLayout(segments_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // A button group is exclusive by default, so checking one segment unchecks the others.
    auto* group = new QButtonGroup(segments_);
    menu_ = new QComboBox(picker_);
    for (const auto& [key, title] : choices) {
        // A name from the other Mac: an "&" in it marks no shortcut.
        auto* segment = new QPushButton(QString(title).replace('&', QStringLiteral("&&")), segments_);
        segment->setCheckable(true);
        segment->setMinimumWidth(segment->sizeHint().width() + 16);
        segment->setChecked(key == selection_);
        group->addButton(segment);
        row->addWidget(segment);
        connect(segment, &QPushButton::clicked, this, [this, key] { select(key); });
        // The menu carries the raw title but also the key as item data: two Macs may share a name,
        // so the text cannot identify the choice.
        menu_->addItem(title, QString::fromStdString(key));
        if (key == selection_) menu_->setCurrentIndex(menu_->count() - 1);
    }
    // `activated` fires only for a choice by the user, so setting the current index in code does
    // not call `select` again.
    connect(menu_, &QComboBox::activated, this,
            [this](int index) { select(menu_->itemData(index).toString().toStdString()); });
    picker_->addWidget(segments_);
    picker_->addWidget(menu_);
    fitPicker();
}

// The buttons when they fit beside the other items at their natural width, else the menu.
void MyMacsView::fitPicker() {
    if (!segments_) return;
    const QMargins margins = header_->contentsMargins();
    int others = add_->sizeHint().width() + header_->spacing();
    // Asks for hidden and not for visible: before the window is first shown no child counts as
    // visible, and the actions would be left out of the sum.
    if (!peerActions_->isHidden()) others += peerActions_->sizeHint().width() + header_->spacing();
    // For example, a view 600 wide with margins of 16 on each side, an add button of 120 and
    // spacing 10 leaves 600 - 32 - 130 = 438, so segments of 400 show. Peer actions of 150 take
    // another 160, which leaves 278, and the menu shows instead.
    const int room = width() - margins.left() - margins.right() - others;
    QWidget* shown = segments_->sizeHint().width() <= room ? segments_ : static_cast<QWidget*>(menu_);
    picker_->setCurrentWidget(shown);
    // A stacked widget's own hint covers its widest page, so without a fixed width the menu would
    // take the room of the hidden segments.
    picker_->setFixedWidth(shown->sizeHint().width());
}

bool MyMacsView::pickerIsSegmented() const { return picker_->currentWidget() == segments_; }

QStringList MyMacsView::pickerTexts() const {
    QStringList texts;
    for (int i = 0; i < menu_->count(); ++i) texts << menu_->itemText(i);
    return texts;
}

void MyMacsView::rebuildHeader() {
    QLayout* actions = peerActions_->layout();
    // `takeAt` hands over the layout item but not its widget, so both are disposed of. The widget
    // goes later because the forget button's click can lead here.
    while (QLayoutItem* item = actions->takeAt(0)) {
        if (QWidget* widget = item->widget()) widget->deleteLater();
        delete item;
    }
    screen_ = nullptr;
    forget_ = nullptr;
    const std::shared_ptr<Remote::MacPeer> peer = selectedPeer();
    peerActions_->setVisible(peer != nullptr);
    if (peer) {
        screen_ = new ScreenButton(peer, peerActions_);
        actions->addWidget(screen_);
        forget_ = new LinkButton(QStringLiteral("Забыть этот Mac"), peerActions_);
        connect(forget_, &QPushButton::clicked, this, [this] {
            // Asks nothing first.
            if (const std::shared_ptr<Remote::MacPeer> chosen = selectedPeer()) {
                // The selection moves first, because `forget` emits `listChanged` before it
                // returns and the rebuild that follows reads it. `chosen` keeps the peer alive
                // through the call.
                selection_ = "all";
                macs_.forget(chosen);
            }
        });
        actions->addWidget(forget_);
    }
    // The actions came or went, so the room left for the picker has changed.
    fitPicker();
}

void MyMacsView::rebuildContent() {
    // The page of the Mac shown follows it in place.
    if (detail_ && shownKey_ == selection_) {
        refreshContent();
        return;
    }
    shownKey_ = selection_;
    if (content_) {
        body_->removeWidget(content_);
        // Hidden at once, since the deferred deletion would otherwise leave the old page on screen
        // beside the new one for a while.
        content_->hide();
        content_->deleteLater();
        content_ = nullptr;
        // These point into the content being deleted, so they are cleared with it; the checks for
        // null elsewhere depend on that.
        detail_ = nullptr;
        thisColumn_ = nullptr;
        banner_ = nullptr;
        bannerView_ = nullptr;
    }
    if (selection_ == "all") {
        AllMacsView::Options options;
        options.localName = options_.localName;
        options.local = local_;
        options.peers = macs_.peers();
        options.relayHost = options_.relayHost;
        options.select = [this](const std::string& key) { select(key); };
        options.add = [this] { startAdding(); };
        content_ = new AllMacsView(std::move(options), this);
    } else if (selection_ == "this") {
        content_ = new QWidget(this);
        thisColumn_ = new QVBoxLayout(content_);
        thisColumn_->setContentsMargins(0, 0, 0, 0);
        detail_ = new MacDetail(localOptions(), content_);
        thisColumn_->addWidget(detail_, 1);
        showIgnoredQuit();
    } else if (const std::shared_ptr<Remote::MacPeer> peer = selectedPeer()) {
        content_ = detail_ = MacDetail::forPeer(peer, options_.relayHost, this);
    } else {
        // Reached when `select` was given a key that matches no listed Mac.
        auto* none = accessLabel(QStringLiteral("Выберите Mac"), TavrinDesign::TextStyle::callout, Tint::secondary, false, this);
        none->setAlignment(Qt::AlignCenter);
        content_ = none;
    }
    body_->addWidget(content_, 1);
}

// Expects a page to be shown: callers check `detail_` first. A paired Mac that has left the list
// leaves the page as it is.
void MyMacsView::refreshContent() {
    if (selection_ == "this") {
        showIgnoredQuit();
        detail_->update(localOptions());
    } else if (const std::shared_ptr<Remote::MacPeer> peer = selectedPeer()) {
        detail_->update(MacDetail::peerOptions(peer, options_.relayHost));
    }
}

// Over this Mac's page, the banner of an app that did not quit while the monitor holds one.
void MyMacsView::showIgnoredQuit() {
    // Safe to call repeatedly: the banner is made once, then only given the newest quit, and taken
    // away when the monitor holds none. It needs `thisColumn_`, so it is called only while this
    // Mac's page is shown.
    const std::optional<IgnoredQuit>& ignored = monitor_.ignoredQuit();
    if (!ignored) {
        if (banner_) {
            thisColumn_->removeWidget(banner_);
            banner_->hide();
            banner_->deleteLater();
            banner_ = nullptr;
            bannerView_ = nullptr;
        }
        return;
    }
    if (!banner_) {
        banner_ = new QWidget(content_);
        auto* inset = new QHBoxLayout(banner_);
        inset->setContentsMargins(16, 10, 16, 0);
        bannerView_ = new IgnoredQuitBanner(monitor_.quits(), banner_);
        inset->addWidget(bannerView_);
        thisColumn_->insertWidget(0, banner_);
        banner_->show();
    }
    bannerView_->setQuit(*ignored);
}

MacDetail::Options MyMacsView::localOptions() const {
    MacDetail::Options options;
    options.status = local_;
    options.subtitle = "этот Mac";
    // The handlers stay with the page, so they capture the monitor itself and do not depend on
    // this view.
    Monitor* monitor = &monitor_;
    options.quit = [monitor](const RemoteApp& app, bool force) {
        monitor->quits().quitApp(app.name, app.bundlePath, app.bundleID, app.pid, myMacsViewFile::quitSource, force);
    };
    options.stop = [monitor](const RemoteTask& task) { AppActions::of(*monitor).stopAIProcess(task.pid); };
    return options;
}

void MyMacsView::monitorChanged() {
    const auto& snapshot = monitor_.snapshot();
    // Kept up to date even while a paired Mac's page is shown, so a later switch to "all" or
    // "this" starts from the latest sample. No sample clears it.
    local_ = snapshot ? std::optional(RemoteBuilders::status(*snapshot, options_.localName, Clock::now())) : std::nullopt;
    if (AllMacsView* all = allMacs()) all->setLocal(local_);
    else if (selection_ == "this" && detail_) refreshContent();
}

void MyMacsView::peerChanged(const Remote::MacPeer* peer) {
    const std::shared_ptr<Remote::MacPeer> selected = selectedPeer();
    // The grid hears about every peer, a page only about its own.
    if (AllMacsView* all = allMacs()) {
        all->peerChanged(peer);
    } else if (selected.get() == peer && detail_) {
        refreshContent();
    }
    if (selected.get() == peer && screen_) screen_->refresh();
    // A new name shows in the picker.
    for (int i = 0; peer && i < menu_->count(); ++i) {
        if (menu_->itemData(i).toString().toStdString() == peer->id() &&
            menu_->itemText(i).toStdString() != peer->paired().macName) {
            rebuildPicker();
            break;
        }
    }
}

// Null while a page or the placeholder is shown, which is how callers tell the grid apart.
AllMacsView* MyMacsView::allMacs() const { return dynamic_cast<AllMacsView*>(content_); }

MacDetail* MyMacsView::detail() const { return detail_; }

QWidget* MyMacsView::adding() const { return sheet_ ? sheet_->panel() : nullptr; }

void MyMacsView::startAdding() {
    if (sheet_) return;
    auto* sheet = new AddMacSheet(
        macs_, [this](const std::string& id) { select(id); },
        [this] {
            // Called from within the panel, so it is hidden now and deleted later. Clearing
            // `sheet_` at once lets `startAdding` open a new panel before the old one is gone.
            if (!sheet_) return;
            sheet_->hide();
            sheet_->deleteLater();
            sheet_ = nullptr;
        });
    sheet_ = new SheetOverlay(*window(), sheet);
    sheet->field()->setFocus();
}

void MyMacsView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A resize only chooses between the two ready-made pickers; neither is built again.
    fitPicker();
}
