/*
 * Builds the whole page once, top to bottom, and then refreshes it in place. The constructor gives
 * the widgets placeholder values, hides those that wait for a condition, and routes clicks to the
 * page's signals, the monitor or the settings window. display() reads the monitor's latest
 * snapshot and related state, has LoadPageFigures turn part of it into display values, and pushes
 * the results into the widgets. The page itself subscribes to no monitor change, so its owner has
 * to call display() again whenever the state moves on.
 */
#include "Tavrin_Kelvane/Popover/LoadPage.hpp"

#include "Tavrin_Kelvane/Modules/ModulesModel.hpp"
#include "Tavrin_Kelvane/Modules/ModulesView.hpp"
#include "Tavrin_Kelvane/Settings/SettingsWindow.hpp"
#include "Platform/UserDefaults.hpp"
#include "TavrinDesign/KeptWidgets.hpp"
#include "TavrinDesign/TextStyle.hpp"
#include "Tavrin_Kelvane/Apps/HeavyProgramsBlock.hpp"
#include "Tavrin_Kelvane/DiskPower/DiskTroubleButton.hpp"
#include "Tavrin_Kelvane/Guard/GuardLine.hpp"
#include "Tavrin_Kelvane/LoadStatus/KelvaneSlots.hpp"
#include "Tavrin_Kelvane/LoadStatus/KelvaneTrace.hpp"
#include "Tavrin_Kelvane/LoadStatus/KelvaneVerdict.hpp"
#include "Tavrin_Kelvane/MenuBar/LinkButton.hpp"
#include "Tavrin_Kelvane/Monitor/Monitor.hpp"
#include "Tavrin_Kelvane/NetGuard/NetGuardLine.hpp"
#include "Tavrin_Kelvane/Popover/FrameSymbols.hpp"
#include "Tavrin_Kelvane/Popover/IgnoredQuitBanner.hpp"
#include "Tavrin_Kelvane/Updates/UpdatesView.hpp"
#include "Tavrin_Kelvane/Popover/LoadNotices.hpp"
#include "Tavrin_Kelvane/Popover/LoadPageFigures.hpp"
#include "Tavrin_Kelvane/Popover/QueueLink.hpp"
#include "Tavrin_Kelvane/Popover/ResourceBlock.hpp"
#include "Tavrin_Kelvane/Queue/HealthButton.hpp"
#include "Tavrin_Kelvane/SmallViews/Divider.hpp"
#include "VantorCore/Queue/QueueGuardSettings.hpp"
#include "VantorCore/Readings/RemoteTrace.hpp"

#include <QFrame>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int pageSpacing = 10;
constexpr int pageLinkSpacing = 14;
constexpr int pageGearSide = 16;
constexpr int pageHeaderGap = 4;
constexpr double pageTraceSpan = 1800;  // the last 30 minutes
constexpr double pageTraceHeight = 56;

}  // namespace

// Widgets are appended to `stack` as they are made, so the order of the code is the order on the
// page. The monitor is held by reference, here and in the click handlers, and must outlive the
// page.
LoadPage::LoadPage(Monitor& monitor, AppLanguage language, QWidget* parent)
    : QWidget(parent), monitor_(monitor), language_(language) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(pageSpacing);

    auto* header = new QHBoxLayout;
    header->setSpacing(0);
    verdict_ = new KelvaneVerdict(0, std::nullopt, std::nullopt,
                                  TavrinDesign::fontOfStyle(font(), TavrinDesign::TextStyle::title3), this);
    // The stretch of 1 gives the verdict all spare width and keeps the gear at the far edge.
    header->addWidget(verdict_, 1, Qt::AlignTop);
    header->addSpacing(pageHeaderGap);
    gear_ = new TavrinDesign::KeptToolButton(this);
    gear_->setAutoRaise(true);
    // The icon is built from the gear's own palette and resolution, so the button has to exist
    // first. It is made once here; display() does not renew it.
    gear_->setIcon(FrameSymbols::icon("gearshape", Tint::secondary, pageGearSide, *gear_));
    gear_->setIconSize(QSize(pageGearSide, pageGearSide));
    gear_->setAccessibleName(QStringLiteral("Настройки"));
    gear_->setToolTip(QStringLiteral("Настройки Tavrin Kelvane (Ctrl+,)"));
    connect(gear_, &QToolButton::clicked, this, &LoadPage::openSettings);
    header->addWidget(gear_, 0, Qt::AlignTop);
    stack->addLayout(header);

    // A release of the product leads to the updates section, a module's release to the
    // companions pane of the settings.
    update_ = new UpdateBanner(monitor_.selfUpdater(), [this] { Q_EMIT openSection(MainSection::updates, std::nullopt); },
                               this);
    stack->addWidget(update_);
    stack->addWidget(new ModuleUpdateBanner(ModulesModel::shared(), [] { SettingsWindow::show(SettingsPane::companions); },
                                            this));
    ignored_ = new IgnoredQuitBanner(monitor_.quits(), this);
    // Hidden until display() finds an ignored quit, since the banner has no title before then.
    ignored_->hide();
    stack->addWidget(ignored_);
    // The default Health only fills the constructor's argument; the button stays hidden until
    // display() hands it a real one.
    health_ = new HealthButton(Health{}, this);
    health_->hide();
    stack->addWidget(health_, 0, Qt::AlignLeading);
    // Disk trouble opens the monitor page at its disk card.
    diskTrouble_ = new DiskTroubleButton({}, [this] { Q_EMIT openModule(MonitorModule::disk); }, this);
    stack->addWidget(diskTrouble_);
    netGuard_ = new NetGuardLine(monitor_.netGuard(), [this] { Q_EMIT openInternetSettings(); }, {}, this);
    stack->addWidget(netGuard_);
    guard_ = new GuardLine(monitor_.overloadGuard(),
                           [this](std::int32_t root) { monitor_.resumeOverloadGuard(root, "owner"); }, this);
    guard_->hide();
    stack->addWidget(guard_);

    // Zero free slots and the default ceiling stand here until the first display() with a
    // snapshot.
    slots_ = new KelvaneSlots(0, QueueGuardSettings::defaultSlots, TavrinDesign::TavrinTokens::Reading::s, this);
    slots_->setToolTip(QStringLiteral("Столько тяжёлых задач ИИ (сборки, тесты, симуляторы) Mac может начать сейчас"));
    stack->addWidget(slots_);
    trace_ = new KelvaneTrace(std::nullopt, pageTraceSpan, Date{}, pageTraceHeight, this);
    stack->addWidget(trace_);

    resources_ = new ResourceBlock(this);
    // The open or closed state of the disk list is not kept on this page: the click goes out as a
    // signal, and the owner passes the new state back as `disksOpen`.
    connect(resources_, &ResourceBlock::toggleDisks, this, &LoadPage::toggleDisks);
    connect(resources_, &ResourceBlock::openDisk, this, [this] { Q_EMIT openSection(MainSection::disk, std::nullopt); });
    // Unlike openDisk above, this carries the path of the chosen volume, converted to UTF-8, so
    // the disk section can tell which one was meant.
    connect(resources_, &ResourceBlock::openVolume, this,
            [this](const QString& path) { Q_EMIT openSection(MainSection::disk, path.toStdString()); });
    stack->addWidget(resources_);
    notices_ = new LoadNotices(this);
    connect(notices_, &LoadNotices::openSection, this,
            [this](MainSection section) { Q_EMIT openSection(section, std::nullopt); });
    stack->addWidget(notices_);

    stack->addWidget(horizontalDivider(this));
    queue_ = new QueueLink(this);
    connect(queue_, &QueueLink::clicked, this, [this] { Q_EMIT openSection(MainSection::queue, std::nullopt); });
    stack->addWidget(queue_);
    stack->addWidget(horizontalDivider(this));

    // The three heaviest user apps; the block follows the monitor by itself while shown.
    programs_ = new HeavyProgramsBlock(monitor_, loadPageLayout, this);
    stack->addWidget(programs_);

    auto* links = new QHBoxLayout;
    links->setSpacing(pageLinkSpacing);
    allPrograms_ = new LinkButton(QStringLiteral("Все программы ›"), this);
    system_ = new LinkButton(QStringLiteral("Система ›"), this);
    connect(allPrograms_, &LinkButton::clicked, this, &LoadPage::openApps);
    connect(system_, &LinkButton::clicked, this, &LoadPage::openSystem);
    links->addWidget(allPrograms_);
    links->addWidget(system_);
    links->addStretch(1);
    stack->addLayout(links);
}

// Safe to repeat: it sets values and visibility and creates no widgets of its own. A null
// `defaults` is allowed.
void LoadPage::display(const UserDefaults* defaults, bool disksOpen) {
    const std::optional<VantorSnapshot>& snapshot = monitor_.snapshot();
    // Before the first snapshot nothing is touched: the page keeps its constructed state, with the
    // quit banner, the health button and the overload line hidden.
    if (!snapshot) return;
    const Assessment& assessment = snapshot->assessment;

    // An absent cause is passed on as an absent QString, not as an empty one.
    const std::optional<std::string> cause = LoadPageFigures::verdictCause(assessment, language_);
    verdict_->setVerdict(LoadPageFigures::verdictLane(assessment.level),
                         cause ? std::optional<QString>(QString::fromStdString(*cause)) : std::nullopt, std::nullopt);

    // The title is set before the banner becomes visible, so it never appears with the previous
    // app's name. With no ignored quit the old title stays, but hidden.
    if (const std::optional<IgnoredQuit>& quit = monitor_.ignoredQuit()) ignored_->setQuit(*quit);
    ignored_->setVisible(monitor_.ignoredQuit().has_value());
    const bool unhealthy = LoadPageFigures::showsHealthButton(snapshot->health);
    // showsHealthButton is false for an absent health, which is what makes this dereference valid.
    if (unhealthy) health_->setHealth(*snapshot->health);
    health_->setVisible(unhealthy);
    diskTrouble_->setDisks(DiskVerdict::all(snapshot->extras));
    // The net guard's line got its source at construction and is only told to redraw; the overload
    // guard's line below is handed the state each time.
    netGuard_->redraw();
    guard_->setState(monitor_.overloadGuard());
    guard_->setVisible(monitor_.overloadGuard().isActing());

    // The ceiling is read afresh on every redraw.
    slots_->setSlots(LoadPageFigures::freeSlots(assessment, monitor_.jobQueue()),
                     QueueGuardSettings::load(defaults).slotCeiling);
    // The trace is given the snapshot's own timestamp, not the time of the redraw, so drawing the
    // same snapshot later does not shift it.
    trace_->setValues(RemoteTrace(monitor_.trace()), snapshot->metrics.timestamp);

    resources_->display(*snapshot, disksOpen);
    // With no settings document the threshold is absent, and lowDiskThreshold then falls back to
    // 15.
    notices_->display(snapshot->metrics, defaults ? defaults->integer("lowDiskGB") : std::nullopt, monitor_.movedAway());
    queue_->display(monitor_.jobQueue(), monitor_.simHealth());
}
