/*
 * Lays the popover's pages out once in a single column and switches between them by visibility
 * alone. Buttons lead to the PopoverActions or to setPage(), which changes page_ and redraws.
 * refresh() is the common way to the screen: it reads the monitor's current snapshot, shows the
 * page that fits it and passes the sample's time to the footer. The monitor's change signal also
 * ends in refresh(), but only while the popover is visible, so opened() has to be called on each
 * showing to catch up.
 */
#include "Tavrin_Kelvane/Popover/MenuView.hpp"

#include "LinkCore/RemoteIdentity.hpp"
#include "Platform/UserDefaults.hpp"
#include "Tavrin_Kelvane/Apps/AppsPage.hpp"
#include "Tavrin_Kelvane/Monitor/Monitor.hpp"
#include "Tavrin_Kelvane/Popover/LoadPage.hpp"
#include "Tavrin_Kelvane/Popover/PopoverFooter.hpp"
#include "Tavrin_Kelvane/Popover/SubPageHeader.hpp"
#include "Tavrin_Kelvane/System/SystemSection.hpp"
#include "Tavrin_Kelvane/Windows/LanguageLocale.hpp"
#include "VantorCore/Queue/QueueGuardSettings.hpp"

#include <QFrame>
#include <QProgressBar>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

constexpr int menuPadding = 14;
constexpr int menuContentWidth = 360;
constexpr int menuSpacing = 10;
constexpr int menuFooterSpacing = 8;

// A page of a header and the content under it.
QWidget* subPage(const QString& title, QWidget* content, QWidget* parent, const std::function<void()>& back) {
    // The page takes over the content through setParent(), so a content widget made without a
    // parent is freed with the page. The back connection has the page as its context and ends with
    // it too.
    auto* page = new QWidget(parent);
    auto* stack = new QVBoxLayout(page);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(menuSpacing);
    auto* header = new SubPageHeader(title, page);
    QObject::connect(header, &SubPageHeader::back, page, back);
    stack->addWidget(header);
    content->setParent(page);
    stack->addWidget(content);
    return page;
}

}  // namespace

// page_ is read from options_ after the argument has been moved there, so options_ must stay
// declared before page_ in the class.
MenuView::MenuView(Monitor& monitor, Options options, QWidget* parent)
    : QWidget(parent), monitor_(monitor), options_(std::move(options)), page_(options_.page) {
    // Actions handed in replace the application's as a whole, with no filling of gaps. openMain,
    // openSettings and quit must be set, because calling an empty std::function throws; only
    // openModule is tested before its call.
    actions_ = options_.actions ? *options_.actions : PopoverActions::application(monitor_);
    // When the suite cannot be opened, defaults_ stays null, and showPage() hands that null
    // pointer to the load page.
    if (std::optional<UserDefaults> defaults = UserDefaults::open(QueueGuardSettings::suite))
        defaults_ = std::make_unique<UserDefaults>(std::move(*defaults));

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(menuPadding, menuPadding, menuPadding, menuPadding);
    stack->setSpacing(menuSpacing);
    // Keeps this widget at its size hint, so it shrinks or grows when another page becomes
    // visible.
    stack->setSizeConstraint(QLayout::SetFixedSize);

    busy_ = new QProgressBar(this);
    // A range of 0 to 0 makes Qt draw a moving busy bar instead of a percentage.
    busy_->setRange(0, 0);
    busy_->setTextVisible(false);
    busy_->setFixedWidth(menuContentWidth);
    stack->addWidget(busy_);

    load_ = new LoadPage(monitor_, options_.language.value_or(Language::current()), this);
    connect(load_, &LoadPage::openSettings, this, [this] { actions_.openSettings(std::nullopt); });
    connect(load_, &LoadPage::openInternetSettings, this, [this] { actions_.openSettings("internet"); });
    connect(load_, &LoadPage::openSection, this,
            [this](MainSection section, std::optional<std::string> volume) { actions_.openMain(section, volume); });
    connect(load_, &LoadPage::openModule, this, [this](MonitorModule module) {
        if (actions_.openModule) actions_.openModule(module);
    });
    // The load page only asks for the fold to change. The state is kept here and goes back to it
    // through display(), so closed() can reset it.
    connect(load_, &LoadPage::toggleDisks, this, [this] {
        disksOpen_ = !disksOpen_;
        refresh();
    });
    connect(load_, &LoadPage::openApps, this, [this] { setPage(MenuPage::apps); });
    connect(load_, &LoadPage::openSystem, this, [this] { setPage(MenuPage::system); });
    const auto back = [this] { setPage(MenuPage::load); };
    // The system section and the programs page follow the monitor by themselves while shown.
    systemSection_ = new SystemSection(monitor_, SystemSection::Options{false, false});
    systemPage_ = subPage(QStringLiteral("Система"), systemSection_, this, back);
    programs_ = new AppsPage(monitor_);
    appsPage_ = subPage(QStringLiteral("Программы"), programs_, this, back);
    // The cast gives the list one element type, which the loop needs to deduce it.
    for (QWidget* page : {static_cast<QWidget*>(load_), systemPage_, appsPage_}) {
        page->setFixedWidth(menuContentWidth);
        stack->addWidget(page);
    }

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    stack->addWidget(line);
    footer_ = new PopoverFooter(QString::fromStdString(RemoteIdentity::deviceName(options_.machineInfo)), options_.now,
                                this);
    footer_->setFixedWidth(menuContentWidth);
    // Its freshness note speaks the popover's language.
    footer_->setLocale(languageLocale(options_.language.value_or(Language::current())));
    connect(footer_, &PopoverFooter::openRequested, this, [this] { actions_.openMain(std::nullopt, std::nullopt); });
    connect(footer_, &PopoverFooter::quitRequested, this, [this] { actions_.quit(); });
    // The layout already puts its 10 pixels between the line and the footer; adding 8 - 10 = -2
    // brings that gap down to 8.
    stack->addSpacing(menuFooterSpacing - menuSpacing);
    stack->addWidget(footer_);

    // The settings from every page: Ctrl+, with no button of its own.
    auto* settings = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma), this);
    connect(settings, &QShortcut::activated, this, [this] { actions_.openSettings(std::nullopt); });

    // The owner's own doings show at once; a sampling pass, which publishes several
    // things one after the other, redraws the page once after it has published them all.
    connect(&monitor_, &Monitor::changed, this, [this](Monitor::Published which) {
        using P = Monitor::Published;
        if (!active()) return;
        if (which == P::overloadGuard || which == P::ignoredQuit) {
            // Runs within the signal itself, without waiting for the event loop.
            refresh();
        } else if ((which == P::snapshot || which == P::trace || which == P::jobQueue || which == P::simHealth) &&
                   !refreshQueued_) {
            // If a pass publishes a snapshot, a trace and a job queue, the first sets the flag and
            // queues a call, and the other two find the flag set and add nothing. The queued call
            // runs once control is back in the event loop.
            refreshQueued_ = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // Cleared before the redraw, so that a later change can queue the next one.
                    // Visibility is tested again because the popover may have closed since the
                    // call was queued.
                    refreshQueued_ = false;
                    if (active()) refresh();
                },
                Qt::QueuedConnection);
        }
    });
    refresh();
}

// Defined here because the header only forward-declares UserDefaults, and destroying the
// unique_ptr needs the complete type.
MenuView::~MenuView() = default;

bool MenuView::active() const { return isVisible(); }

void MenuView::setPage(MenuPage page) {
    if (page == page_) return;
    page_ = page;
    refresh();
}

// The redraw also makes up for the changes that were ignored while the popover was hidden.
void MenuView::opened() {
    monitor_.refreshIntegration();
    refresh();
}

// Only resets the state and draws nothing; the new page and fold reach the widgets with the next
// refresh().
void MenuView::closed() {
    page_ = MenuPage::load;
    disksOpen_ = false;
}

void MenuView::refresh() {
    showPage();
    const std::optional<VantorSnapshot>& snapshot = monitor_.snapshot();
    footer_->setUpdated(snapshot ? std::optional<Date>(snapshot->metrics.timestamp) : std::nullopt);
}

void MenuView::showPage() {
    const std::optional<VantorSnapshot>& snapshot = monitor_.snapshot();
    // Without a snapshot the three pages are hidden and the busy bar stands alone. page_ keeps its
    // value, so the chosen page appears with the first sample.
    busy_->setVisible(!snapshot);
    // The popover never shows the log page itself: made with it, it shows the load page.
    const bool load = snapshot && (page_ == MenuPage::load || page_ == MenuPage::log);
    load_->setVisible(load);
    systemPage_->setVisible(snapshot && page_ == MenuPage::system);
    appsPage_->setVisible(snapshot && page_ == MenuPage::apps);
    // Only the load page is fed from here, and only when it is the one shown.
    if (load) load_->display(defaults_.get(), disksOpen_);
}
