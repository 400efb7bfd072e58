/*
 * Builds the line at the top of a module's card and holds two per-module rules: which links it
 * offers and whether its framed card has anything to show. The header creates one button for each
 * link that ModuleLinks::of returns, and a click goes through follow(), which picks the
 * destination from the module. An optional close button calls back to the owner of the card.
 */
#include "Tavrin_Kelvane/MonitorWindow/ModuleCardHeader.hpp"

#include "Tavrin_Kelvane/MainWindow/MainWindow.hpp"
#include "Tavrin_Kelvane/Popover/FrameSymbols.hpp"
#include "Tavrin_Kelvane/MonitorWindow/SystemMonitorLink.hpp"
#include "Tavrin_Kelvane/Queue/QueueWidgets.hpp"
#include "Tavrin_Kelvane/Settings/SettingsWindow.hpp"
#include "TavrinDesign/TextStyle.hpp"

#include <QHBoxLayout>
#include <QPointer>
#include <QToolButton>

namespace {

constexpr int headerSymbolSide = 16;
constexpr int linkSide = 15;

QToolButton* symbolButton(std::string_view symbol, const QString& tooltip, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    // The parent is also handed to the icon drawing, so it must be the widget whose look the
    // symbol should match.
    button->setIcon(FrameSymbols::icon(symbol, Tint::secondary, linkSide, *parent));
    button->setIconSize(QSize(linkSide, linkSide));
    button->setToolTip(tooltip);
    // The button shows a picture only, so its name for screen readers has to be set by hand.
    button->setAccessibleName(tooltip);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

}  // namespace

namespace ModuleLinks {

// This switch and the one in follow() belong together: a link added here for a module without a
// case there gives a button that does nothing. The tooltips are string literals, so the raw
// pointers in Link stay valid.
std::vector<Link> of(MonitorModule module) {
    switch (module) {
    case MonitorModule::cpu:
    case MonitorModule::memory: return {{"list.bullet.rectangle", "Открыть системный монитор"}};
    case MonitorModule::fans: return {{"slider.horizontal.3", "Настройки вентиляторов…"}};
    case MonitorModule::disk: return {{"chart.pie", "Место на диске…"}};
    default: return {};
    }
}

// Each test asks for the sensor report before looking inside it, so a snapshot without one hides
// the dependent cards. There is no default label, which lets a compiler with switch warnings name
// a module that was forgotten.
bool framedCardShows(MonitorModule module, const VantorSnapshot& snapshot) {
    const std::optional<SensorReport>& sensors = snapshot.sensors;
    switch (module) {
    case MonitorModule::health:
    case MonitorModule::cpu:
    case MonitorModule::memory:
    case MonitorModule::disk: return true;
    case MonitorModule::fans: return sensors && !sensors->fans.empty();
    // The network card needs only the report itself; what is in it does not matter here.
    case MonitorModule::network: return sensors.has_value();
    case MonitorModule::gpu: return sensors && sensors->gpuPercent.has_value();
    // Any one of the three is enough: a desktop without a battery still shows the card when it
    // reports its power draw.
    case MonitorModule::power: return sensors && (sensors->battery || sensors->ups || sensors->systemWatts);
    // Fans alone also show this card, even with no temperatures.
    case MonitorModule::sensors: return sensors && (!sensors->temperatures.empty() || !sensors->fans.empty());
    case MonitorModule::devices:
        // Extras, the device list and its contents may each be absent; the order of the tests
        // keeps the later ones from reading through an empty value.
        return snapshot.extras && snapshot.extras->devices && !snapshot.extras->devices->empty();
    }
    return false;
}

}  // namespace ModuleLinks

ModuleCardHeader::ModuleCardHeader(MonitorModule module, Monitor& monitor, std::function<void()> close, QWidget* parent)
    : QWidget(parent), monitor_(monitor) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new FrameSymbols::SymbolView(MonitorModules::symbol(module), Tint::secondary, headerSymbolSide, this));
    QFont headline = TavrinDesign::fontOfStyle(font(), TavrinDesign::TextStyle::headline);
    // The title takes the spare width, so links and close button gather at the trailing edge.
    row->addWidget(new QueueWidgets::LineText(QString::fromStdString(MonitorModules::title(module)), headline,
                                              Tint::primary, true, false, this),
                   1);
    for (const ModuleLinks::Link& link : ModuleLinks::of(module)) {
        QToolButton* button = symbolButton(link.symbol, QString::fromUtf8(link.tooltip), this);
        // The handler knows the module, not the link, so a second link of the same module would
        // lead to the same place.
        connect(button, &QToolButton::clicked, this, [this, module] { follow(module); });
        row->addWidget(button);
        links_.push_back(button);
    }
    if (close) {
        close_ = symbolButton("xmark", QStringLiteral("Закрыть подробности"), this);
        // Replaces the longer tooltip text that symbolButton set as the accessible name.
        close_->setAccessibleName(QStringLiteral("Закрыть"));
        // The function is moved into the connection, so the test of `close` has to come before
        // this line.
        connect(close_, &QToolButton::clicked, this, std::move(close));
        row->addWidget(close_);
    }
}

void ModuleCardHeader::follow(MonitorModule module) {
    switch (module) {
    case MonitorModule::cpu:
    case MonitorModule::memory: SystemMonitorLink::open(); break;
    case MonitorModule::fans: SettingsWindow::show("fans"); break;
    case MonitorModule::disk: MainWindow::show(monitor_, MainSection::disk); break;
    default: break;
    }
}
