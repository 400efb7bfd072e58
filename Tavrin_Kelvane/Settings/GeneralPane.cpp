/*
 * Builds three boxes of rows (start, updates, help) whose switches keep their values elsewhere:
 * each is given a function that reads its setting and one that writes it, most of them calling the
 * monitor. A switch shows an outside change only when its reload runs. That happens for all three
 * switches when the pane is shown, for the updates switch when the self-updater reports a change,
 * and for the launch switch when the settings watch fires.
 */
#include "Tavrin_Kelvane/Settings/GeneralPane.hpp"

#include "Tavrin_Kelvane/Help/HelpWindowController.hpp"
#include "Tavrin_Kelvane/MenuBar/LinkButton.hpp"
#include "Tavrin_Kelvane/Monitor/Monitor.hpp"
#include "Tavrin_Kelvane/Options/DefaultsWatch.hpp"
#include "Tavrin_Kelvane/Settings/SettingsGroup.hpp"
#include "Tavrin_Kelvane/Settings/SettingsToggle.hpp"
#include "Tavrin_Kelvane/Updates/SelfUpdater.hpp"
#include "VantorCore/Updates/UpdateSettings.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

// The monitor is kept by reference and used by the switches and links long after construction, so
// it must outlive the pane.
GeneralPane::GeneralPane(Monitor& monitor, QWidget* parent) : QWidget(parent), monitor_(monitor) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(18);

    auto* start = new SettingsGroup(QStringLiteral("Запуск"), this);
    login_ = new SettingsToggle(QStringLiteral("Запускать Tavrin Kelvane при входе в систему"), std::nullopt,
                                {[this] { return monitor_.loginItem() == LoginItemStatus::enabled; },
                                 [this](bool on) { monitor_.setLoginItem(on); }},
                                start);
    start->add(login_);
    atLaunch_ = new SettingsToggle(QStringLiteral("Открывать окно Tavrin Kelvane при запуске"),
                                   QStringLiteral("Иначе Kelvane стартует только значком в строке меню."),
                                   SettingsToggle::stored("monitorAtLaunch", false), start);
    start->add(atLaunch_);
    layout->addWidget(start);

    auto* updates = new SettingsGroup(QStringLiteral("Обновления"), this);
    updates_ = new SettingsToggle(QStringLiteral("Проверять обновления Tavrin Kelvane автоматически"),
                                  updatesWhy(SelfUpdate::Settings::builtIn().updateHost),
                                  {[this] { return monitor_.selfUpdater().autoCheck(); },
                                   [this](bool on) { monitor_.selfUpdater().setAutoCheck(on); }},
                                  updates);
    updates->add(updates_);
    // Automatic checking is read from the self-updater, so that object's own signal reloads the
    // switch; the settings watch below covers only the launch switch.
    connect(&monitor_.selfUpdater(), &SelfUpdater::changed, this, [this] { updates_->reload(); });
    updatesLink_ = new LinkButton(QStringLiteral("Обновления программ…"), updates);
    connect(updatesLink_, &QPushButton::clicked, this, [this] { monitor_.showMainWindow(MainSection::updates); });
    updates->add(updatesLink_);
    layout->addWidget(updates);

    auto* help = new SettingsGroup(QStringLiteral("Помощь"), this);
    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    guide_ = new LinkButton(QStringLiteral("Инструкция"), help);
    connect(guide_, &QPushButton::clicked, this, [this] { monitor_.help().show(); });
    tour_ = new LinkButton(QStringLiteral("Показать знакомство снова"), help);
    connect(tour_, &QPushButton::clicked, this, [this] { monitor_.showTour(); });
    row->addWidget(guide_);
    row->addWidget(tour_);
    row->addStretch(1);
    help->add(row);
    layout->addWidget(help);
    connect(new DefaultsWatch(this), &DefaultsWatch::changed, this, [this] { atLaunch_->reload(); });
}

// An empty host gives the sentence without a place; otherwise the host is put in at %1.
QString GeneralPane::updatesWhy(const std::string& updateHost) {
    if (updateHost.empty()) return QStringLiteral("Раз в день. Установка — только по вашему нажатию.");
    return QStringLiteral("Раз в день, на %1. Установка — только по вашему нажатию.")
        .arg(QString::fromStdString(updateHost));
}

void GeneralPane::showEvent(QShowEvent* event) {
    // The login item as the autostart folder holds it now.
    monitor_.refreshLoginItem();
    // Must follow the refresh above: the switch reads the status the monitor holds, and reloading
    // first would show the one from before the refresh.
    login_->reload();
    atLaunch_->reload();
    updates_->reload();
    QWidget::showEvent(event);
}
