/*
 * Shows which notices are wanted and lets the owner change them, keeping no copy of the choices.
 * Alert rules are read and toggled through AlertRuleChoice, the drop notices and ignored tunnels
 * through the VPN controller, and the UPS reading comes from the monitor's snapshot. All of it
 * reaches the widgets through reload, which runs at the end of construction, on each show, after a
 * rule is clicked, and when the controller or the settings watch reports a change.
 */
#include "Tavrin_Kelvane/Settings/NotificationsPane.hpp"

#include "Tavrin_Kelvane/Alerts/AlertRuleChoice.hpp"
#include "Tavrin_Kelvane/DiskPower/DiskPowerTexts.hpp"
#include "Tavrin_Kelvane/Fans/PaneGroup.hpp"
#include "Tavrin_Kelvane/MenuBar/LinkButton.hpp"
#include "Tavrin_Kelvane/Monitor/Monitor.hpp"
#include "Tavrin_Kelvane/Options/CheckRow.hpp"
#include "Tavrin_Kelvane/Options/DefaultsWatch.hpp"
#include "Tavrin_Kelvane/Settings/SettingsGroup.hpp"
#include "Tavrin_Kelvane/Settings/SettingsToggle.hpp"
#include "Tavrin_Kelvane/VPN/VPNController.hpp"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <iostream>

namespace {

// A missing snapshot, a snapshot without sensors and sensors without a UPS all come out as no
// reading, which hides the power group.
std::optional<PowerReading> upsReading(const Monitor& monitor) {
    const std::optional<VantorSnapshot>& snapshot = monitor.snapshot();
    if (!snapshot || !snapshot->sensors) return std::nullopt;
    return snapshot->sensors->ups;
}

}  // namespace

// The limits in these titles are plain text, so they must be kept in step by hand with the rules
// that apply them. Leaving out a default branch lets the compiler warn about a rule without a
// title; a value outside the enumeration gets an empty one.
QString NotificationsPane::ruleTitle(AlertRule rule) {
    switch (rule) {
    case AlertRule::cpuBusy: return QStringLiteral("Процессор загружен больше 90 % две минуты");
    case AlertRule::memoryPressure: return QStringLiteral("Не хватает памяти");
    case AlertRule::hot: return QStringLiteral("Процессор горячее 95 °C");
    case AlertRule::batteryLow: return QStringLiteral("Аккумулятор Mac ниже 20 %");
    case AlertRule::deviceBattery: return QStringLiteral("Садится AirPods, мышь или клавиатура");
    case AlertRule::offline: return QStringLiteral("Пропал интернет");
    case AlertRule::drive: return QStringLiteral("Здоровье диска стало хуже");
    }
    return {};
}

NotificationsPane::NotificationsPane(Monitor& monitor, QWidget* parent)
    : QWidget(parent), monitor_(monitor), vpn_(monitor.vpn()) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(18);

    auto* alerts = new SettingsGroup(QStringLiteral("Присылать уведомление, когда"), this);
    for (const AlertRule rule : AlertRules::allCases) {
        auto* box = new CheckRow(
            ruleTitle(rule),
            [this, rule](bool) {
                // The error is caught here so that it does not escape through Qt's event handling,
                // which does not support exceptions thrown from handlers.
                try {
                    AlertRuleChoice::toggleAlertRule(rule);
                } catch (const DefaultsError& error) {
                    QApplication::beep();
                    std::cerr << "tavrin-kelvane: alertRules not saved: " << error.what() << '\n';
                }
                // Runs after a failure too: the box then goes back to the stored choice instead of
                // showing one that was not saved.
                reload();
            },
            alerts);
        rules_[rule] = box;
        alerts->add(box);
    }
    alerts->add(settingsNote(
        QStringLiteral("О задаче ИИ, которая молчит, — в панели ИИ. Уведомления на iPhone включаются в самом iPhone."),
        alerts));
    layout->addWidget(alerts);

    power_ = new SettingsGroup(QStringLiteral("Питание"), this);
    powerText_ = new QLabel(power_);
    // Plain text keeps characters such as < in the description from being taken for markup.
    powerText_->setTextFormat(Qt::PlainText);
    powerText_->setWordWrap(true);
    power_->add(powerText_);
    power_->add(settingsNote(QStringLiteral("Уведомления о пропаже питания включаются в iPhone. Чтобы push дошёл, "
                                            "роутер тоже должен быть на ИБП."),
                             power_));
    layout->addWidget(power_);

    auto* vpn = new SettingsGroup(QStringLiteral("VPN"), this);
    vpnNotify_ = new SettingsToggle(QStringLiteral("Сообщать об отключении"), std::nullopt,
                                    {[this] { return vpn_.notify(); }, [this](bool on) { vpn_.setNotify(on); }}, vpn);
    vpn->add(vpnNotify_);
    // The ignored tunnels and their link share one widget, so reload can hide the whole row with a
    // single call.
    ignoredRow_ = new QWidget(vpn);
    auto* row = new QHBoxLayout(ignoredRow_);
    row->setContentsMargins(0, 0, 0, 0);
    ignored_ = paneNote({}, ignoredRow_);
    // Gives the line the pane's own font in place of the one paneNote set.
    ignored_->setFont(font());
    row->addWidget(ignored_, 1, Qt::AlignTop);
    watchAll_ = new LinkButton(QStringLiteral("Следить за всеми туннелями"), ignoredRow_);
    connect(watchAll_, &QPushButton::clicked, this, [this] { vpn_.watchAll(); });
    row->addWidget(watchAll_, 0, Qt::AlignTop);
    vpn->add(ignoredRow_);
    layout->addWidget(vpn);
    // The card changes the controller too, and other programs the rules.
    connect(&vpn_, &VPNController::changed, this, [this] { reload(); });
    connect(new DefaultsWatch(this), &DefaultsWatch::changed, this, [this] { reload(); });
    // Needs every widget above to exist, since reload touches the rule boxes, the power group and
    // the VPN rows.
    reload();
}

void NotificationsPane::reload() {
    const std::set<AlertRule> enabled = AlertRuleChoice::enabledAlertRules();
    for (const auto& [rule, box] : rules_) box->setChecked(enabled.contains(rule));
    const std::optional<PowerReading> ups = upsReading(monitor_);
    // The group goes away without a reading, and the old text may stay in the hidden label; it is
    // replaced before the group is useful again.
    power_->setVisible(ups.has_value());
    if (ups) powerText_->setText(QString::fromStdString(describePowerSource(*ups)));
    vpnNotify_->reload();
    // A set: the names in ascending order, each once.
    QStringList names;
    for (const std::string& name : vpn_.ignored()) names << QString::fromStdString(name);
    ignored_->setText(QStringLiteral("Не следить: ") + names.join(QStringLiteral(", ")));
    // With no ignored tunnels the label holds just its prefix, so the row is hidden together with
    // the link.
    ignoredRow_->setVisible(!names.empty());
}

void NotificationsPane::showEvent(QShowEvent* event) {
    reload();
    QWidget::showEvent(event);
}
