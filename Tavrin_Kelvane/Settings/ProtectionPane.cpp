/*
 * Puts the overload guard's switch and options above the job queue's options and the runners'
 * settings. The switch decides whether the indented guard options are visible, and reload brings
 * both in line with the stored flag. A click stores the flag and reloads at once; a change
 * reported by the settings watch also reloads the guard and queue options.
 */
#include "Tavrin_Kelvane/Settings/ProtectionPane.hpp"

#include "Platform/HostStats.hpp"
#include "Platform/ProcFs.hpp"
#include "TavrinDesign/WritingDirection.hpp"
#include "Tavrin_Kelvane/Options/DefaultsWatch.hpp"
#include "Tavrin_Kelvane/Options/GuardOptions.hpp"
#include "Tavrin_Kelvane/Monitor/Monitor.hpp"
#include "Tavrin_Kelvane/Options/QueueGuardOptions.hpp"
#include "Tavrin_Kelvane/Runners/RunnersSettingsView.hpp"
#include "Tavrin_Kelvane/Settings/SettingsGroup.hpp"
#include "Tavrin_Kelvane/Settings/SettingsToggle.hpp"
#include "Tavrin_Kelvane/SmallViews/Divider.hpp"
#include "VantorCore/Guard/OverloadGuard.hpp"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

ProtectionPane::ProtectionPane(FanController& fans, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(18);

    auto* overload = new SettingsGroup(QStringLiteral("Перегрузка"), this);
    // The default of true must match the one in reload: with nothing stored, the switch is then on
    // and its options are visible. Different defaults would let the two disagree.
    const OptionBinding<bool> stored = SettingsToggle::stored(OverloadGuard::enabledKey, true);
    guard_ = new SettingsToggle(
        QStringLiteral("Не давать ИИ перегрузить Mac"),
        QStringLiteral("Притормаживает ridero RE, когда Mac перегружен. Ваши программы Kelvane не трогает."),
        {stored.get,
         [this, stored](bool on) {
             stored.set(on);
             reload();
         }},
        overload);
    guard_->setToolTip(QStringLiteral("Когда Mac перегружен, ridero RE идут с низким приоритетом. Если кончается "
                                      "память, самая тяжёлая из них ждёт на паузе, пока память не освободится, но "
                                      "не дольше 10 минут. Ваши программы Kelvane не трогает."));
    overload->add(guard_);
    // A widget of its own around the options lets them be indented and hidden as one.
    indented_ = new QWidget(overload);
    auto* inset = new QVBoxLayout(indented_);
    inset->setContentsMargins(TavrinDesign::leadingMargins(*indented_, {20, 0, 0, 0}));
    options_ = new GuardOptions(fans, GuardOptions::storedSimulators(), GuardOptions::storedCeiling(),
                                HostStats::physicalMemory(ProcFs::defaultRoot), indented_);
    inset->addWidget(options_);
    overload->add(indented_);
    layout->addWidget(overload);

    auto* queue = new SettingsGroup(QStringLiteral("Очередь ИИ"), this);
    queue_ = new QueueGuardOptions(queue);
    queue->add(queue_);
    queue->add(settingsNote(QStringLiteral("Ridero RE идут через одну очередь Mac: `tavvan run`. Здесь — сколько их "
                                           "идёт сразу и что делать с симуляторами и с зависшей задачей."),
                            queue));
    // Sending queued jobs to another paired Mac ends the group.
    queue->add(horizontalDivider(queue));
    RunnersSettingsView::Options runners;
    // There may be no shared monitor; the tool then keeps its default value.
    if (Monitor* monitor = Monitor::shared()) runners.tool = monitor->embeddedCLI();
    runners_ = new RunnersSettingsView(std::move(runners), queue);
    queue->add(runners_);
    layout->addWidget(queue);
    watch_ = new DefaultsWatch(this);
    // Everything the pane shows follows a change made elsewhere.
    connect(watch_, &DefaultsWatch::changed, this, [this] {
        reload();
        options_->reload();
        queue_->reload();
    });
    // Runs once guard_ and indented_ exist, so the options start out hidden if the guard is stored
    // as off.
    reload();
}

void ProtectionPane::reload() {
    guard_->reload();
    indented_->setVisible(StoredOptions::flag(OverloadGuard::enabledKey, true));
}
