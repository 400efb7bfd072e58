#include "Tavrin_Kelvane/Settings/SettingsWindow.hpp"

#include "Platform/HostStats.hpp"
#include "Platform/ProcFs.hpp"
#include "Tavrin_Kelvane/Fans/FansPane.hpp"
#include "Tavrin_Kelvane/Fans/HelperGroup.hpp"
#include "Tavrin_Kelvane/MenuBar/MenuBarPopover.hpp"
#include "Tavrin_Kelvane/Monitor/Monitor.hpp"
#include "Tavrin_Kelvane/NetTrail/NetTrailPane.hpp"
#include "Tavrin_Kelvane/Options/GuardOptions.hpp"
#include "Tavrin_Kelvane/Options/QueueGuardOptions.hpp"

#include <QFrame>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace SettingsWindow {

namespace {

constexpr int margin = 20;
constexpr int spacing = 12;
constexpr int windowWidth = 460;
constexpr int fansHeight = 640;

QPointer<QWidget> shown;

// The fans pane exists only where fan control is offered; every other pane is the
// general one.
std::string shownPane(std::string_view pane) { return pane == "fans" && FanController::supported() ? "fans" : "general"; }

// The helper's state comes from the monitor's fan controller; without a monitor, from
// one of the window's own. The network trail's group needs the monitor's keeper.
class Window : public QWidget {
public:
    explicit Window(std::string_view pane) : pane_(shownPane(pane)) {
        setAttribute(Qt::WA_DeleteOnClose);
        setWindowTitle(QStringLiteral("Настройки"));
        setFixedWidth(windowWidth);
        Monitor* monitor = Monitor::shared();
        if (!monitor) ownFans_ = std::make_unique<FanController>();
        FanController& fans = monitor ? monitor->fans() : *ownFans_;
        if (monitor) connect(monitor, &QObject::destroyed, this, &QWidget::close);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(margin, margin, margin, margin);
        layout->setSpacing(spacing);
        if (pane_ == "fans") {
            auto* scroll = new QScrollArea(this);
            scroll->setWidgetResizable(true);
            scroll->setFrameShape(QFrame::NoFrame);
            scroll->setWidget(new FansPane(fans));
            layout->addWidget(scroll);
            resize(windowWidth, fansHeight);
            return;
        }
        layout->addWidget(new QueueGuardOptions(this));
        auto* divider = new QFrame(this);
        divider->setFrameShape(QFrame::HLine);
        divider->setFrameShadow(QFrame::Sunken);
        layout->addWidget(divider);
        layout->addWidget(new GuardOptions(fans, GuardOptions::storedSimulators(), GuardOptions::storedCeiling(),
                                           HostStats::physicalMemory(ProcFs::defaultRoot), this));
        layout->addWidget(new HelperGroup(fans, this));
        if (monitor) {
            layout->addWidget(new NetTrailPane(
                monitor->netTrail(), [monitor] { monitor->showMainWindow(MainSection::nettrail); }, this));
        }
        layout->addStretch(1);
    }

    const std::string pane_;

private:
    std::unique_ptr<FanController> ownFans_;
};

}  // namespace

void show(std::string_view pane) {
    dismissMenuBarWindow();
    // Another pane makes the window anew.
    if (shown && static_cast<Window*>(shown.data())->pane_ != shownPane(pane)) {
        shown->close();
        shown = nullptr;
    }
    if (!shown) shown = new Window(pane);
    shown->show();
    shown->raise();
    shown->activateWindow();
}

QWidget* window() { return shown; }

}  // namespace SettingsWindow
