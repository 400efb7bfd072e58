// The menu-bar application. Its flags are read before any window or menu-bar item exists;
// then one copy per user runs the monitor until it is told to quit.

#include "Platform/CaughtSignal.hpp"
#include "Platform/Discovery.hpp"
#include "Platform/ProcFsHeldFiles.hpp"
#include "Platform/StartupPages.hpp"
#include "Platform/SystemSleep.hpp"
#include "TavrinDesign/ControlStyle.hpp"
#include "Tavrin_Kelvane/Entry/AppServices.hpp"
#include "Tavrin_Kelvane/Entry/ApplicationLook.hpp"
#include "Tavrin_Kelvane/Entry/DisplayPlatform.hpp"
#include "Tavrin_Kelvane/Entry/LaunchFlags.hpp"
#include "Tavrin_Kelvane/Entry/ScreenCapture.hpp"
#include "Tavrin_Kelvane/Macs/MyMacs.hpp"
#include "Tavrin_Kelvane/Entry/SingleInstance.hpp"
#include "Tavrin_Kelvane/Entry/EmbeddedTool.hpp"
#include "Tavrin_Kelvane/Entry/TerminalHandOff.hpp"
#include "Tavrin_Kelvane/Entry/TryMain.hpp"
#include "Tavrin_Kelvane/Terminals/TermHostKeeper.hpp"
#include "Tavrin_Kelvane/Notices/UserNotifications.hpp"
#include "Tavrin_Kelvane/Terminals/TerminalServices.hpp"
#include "Platform/UnixSocket.hpp"
#include "Tavrin_Kelvane/Fans/FanEnvironment.hpp"
#include "Tavrin_Kelvane/MainWindow/MainWindow.hpp"
#include "Platform/UserDefaults.hpp"
#include "Tavrin_Kelvane/MenuBar/MenuBarScene.hpp"
#include "Tavrin_Kelvane/MenuBar/TrayPresence.hpp"
#include "Tavrin_Kelvane/Modules/ModuleRequests.hpp"
#include "Tavrin_Kelvane/Modules/ModulesModel.hpp"
#include "Tavrin_Kelvane/Monitor/Monitor.hpp"
#include "Tavrin_Kelvane/Quillo/QuilloModel.hpp"
#include "Tavrin_Kelvane/Render/RenderCommand.hpp"
#include "Tavrin_Kelvane/Updates/RenameAtStart.hpp"
#include "VantorCore/Queue/QueueGuardSettings.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"
#include "VantorCore/Text/AppLanguage.hpp"
#include "VantorCore/Updates/SelfUpdate.hpp"

#include <QApplication>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <iostream>
#include <malloc.h>
#include <memory>
#include <optional>
#include <string>
#include <sys/prctl.h>
#include <variant>
#include <vector>

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    // A picture of the screen for the command-line tool: no copy of the application runs.
    if (std::optional<int> status = ScreenCapture::run(argc, argv, arguments)) return *status;
    const LaunchFlags::Flags flags = LaunchFlags::parse(arguments);
    if (std::optional<int> status = LaunchFlags::handleBeforeStart(flags, std::cout)) return *status;
    // The documentation pictures, drawn instead of starting: no instance lock, no tray.
    if (flags.render) return Render::renderScreenshots(argc, argv, *flags.render, flags.dark, std::cerr);
    // The main window over a preview monitor, without the menu-bar application.
    if (flags.tryMain) return TryMain::run(argc, argv, flags, std::cin);

    // Found by name, before any thread of its own starts.
    ::prctl(PR_SET_NAME, "Tavrin Kelvane", 0, 0, 0);
    // The threads share two allocation arenas: one of its own per thread (the C library's
    // way, up to eight per core) keeps what each mostly idle thread freed resident.
    ::mallopt(M_ARENA_MAX, 2);
    // Blocks from 128 KiB up (pictures, tables of every process) come from the system and go
    // back to it when freed. The C library's default threshold climbs to the largest block
    // freed so far, after which such blocks come from the heap and the holes they leave stay
    // resident.
    ::mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    // The sampler's first pass holds a file of every process open: the descriptor table
    // grows to that now, while this is the only thread and growing it costs no wait.
    ProcFs::HeldFiles::reserveDescriptorTable();

    std::variant<SingleInstance, SingleInstance::Taken> instance =
        SingleInstance::take(VantorStore::directory() / "tavrin-kelvane.lock");
    const std::filesystem::path handOffSocket = TerminalHandOff::socketPath(VantorStore::directory());
    if (const auto* taken = std::get_if<SingleInstance::Taken>(&instance)) {
        // A terminal flag goes to the running copy, which opens the window.
        for (const LaunchFlags::Deferred& flag : flags.deferred)
            if (TerminalHandOff::isTerminalFlag(flag)) TerminalHandOff::send(handOffSocket, flag);
        std::cerr << SingleInstance::alreadyRunning(*taken) << '\n';
        return 0;
    }

    // A copy still installed under the product's former name moves to the current name and
    // is started again from there once this one has ended.
    if (RenameAtStart::handOver()) return 0;

    // A release folder that an update swapped out while its program still ran goes now.
    if (std::optional<SelfUpdate::Product> product = SelfUpdate::Product::vantor()) {
        if (std::optional<SelfUpdate::Installed> copy = SelfUpdate::installed(*product, SelfUpdate::defaultRoots())) {
            for (const std::string& failure : SelfUpdate::removeFormerReleases(copy->path, *product))
                std::cerr << "tavrin-kelvane: " << failure << '\n';
        }
    }

    DisplayPlatform::applyToEnvironment();
    QApplication app(argc, argv);
    // Closing a window never ends the application.
    app.setQuitOnLastWindowClosed(false);
    // What the desktop asks of motion and text size is asked for now and taken once the
    // monitor has started its first pass, which needs no window.
    ApplicationLook::DesktopAnswer desktop = ApplicationLook::askDesktop();

    // Told to end, the application quits through the monitor's quit handler.
    WorkQueue mainQueue = [&app](std::function<void()> work) {
        QMetaObject::invokeMethod(&app, std::move(work), Qt::QueuedConnection);
    };
    std::vector<std::unique_ptr<CaughtSignal::Source>> quitSignals;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        quitSignals.push_back(CaughtSignal::watch(signal, mainQueue, [] { QCoreApplication::quit(); }));
    }

    Monitor::Options options;
    options.arguments = arguments;
    options.showMainWindow = [](Monitor& monitor, std::optional<MainSection> section) { MainWindow::show(monitor, section); };
    options.showTour = [](Monitor& monitor) { MainWindow::showTour(monitor); };
    options.modules = &ModulesModel::shared();
    options.observeCompanionRequests = [](Monitor& monitor) { (new ModuleRequests(monitor))->startObserving(); };
    options.fans = [&arguments] {
        return FanEnvironment::makeController(std::find(arguments.begin(), arguments.end(), "--render") != arguments.end());
    };
    Monitor monitor(std::move(options));
    // Controls drawn by the design system's rules, in the appearance, motion and text size
    // the desktop asks for; in Hebrew the whole interface is laid out right to left. No
    // window exists before this.
    ApplicationLook::take(app, std::move(desktop));
    // The paired Macs. A link of --add-mac joins them in this copy (a running copy is not
    // handed it); --my-macs opens their section.
    MyMacs& macs = AppServices::installMacs(mainQueue);
    for (const LaunchFlags::Deferred& flag : flags.deferred) {
        if (std::optional<std::string> link = LaunchFlags::addMacLink(flag, std::cin)) macs.add(*link);
        if (flag.flag == "--my-macs")
            QTimer::singleShot(0, &monitor, [&monitor] { MainWindow::show(monitor, MainSection::macs); });
    }
    // The outside multiplexer's terminals and agents, followed for the application's life.
    QuilloModel::shared().start();

    // The menu-bar items come once the desktop has a tray to put them in (and leave it
    // before the monitor goes).
    std::unique_ptr<MenuBarScene> scene;
    TrayPresence tray([&] { scene = std::make_unique<MenuBarScene>(monitor, UserDefaults::open(QueueGuardSettings::suite)); },
                      [] { std::cerr << "tavrin-kelvane: no system tray; running without menu-bar items\n"; });

    // Terminal windows: asked for by the launch flags (a second after start-up) and by
    // later copies over the hand-off socket; the keeper checks the session host now and
    // every 300 seconds.
    TerminalServices terminals(EmbeddedTool::ofThisProgram());
    terminals.terminals().postNotice = [&monitor](const std::string& title, const std::string& body) {
        monitor.notices().post(QString::fromStdString(title), QString::fromStdString(body));
    };
    terminals.terminals().showMyMacs = [&monitor] { monitor.showMainWindow(MainSection::macs); };
    monitor.terminalEntries = [&terminals](bool askHost) { return AppServices::terminalEntries(terminals, askHost); };
    std::unique_ptr<TerminalHandOff::Listener> handOff;
    try {
        handOff = std::make_unique<TerminalHandOff::Listener>(
            handOffSocket, [&terminals](const LaunchFlags::Deferred& flag) { terminals.run(flag); });
    } catch (const UnixSocket::SocketError& e) {
        std::cerr << "tavrin-kelvane: no terminal hand-off: " << e.what() << '\n';
    }
    for (const LaunchFlags::Deferred& flag : flags.deferred) {
        if (TerminalHandOff::isTerminalFlag(flag))
            QTimer::singleShot(1000, &terminals, [&terminals, flag] { terminals.run(flag); });
    }
    TermHostKeeper keeper(terminals.terminals(), TermHostKeeper::standardOptions());
    keeper.start();

    // Everything is set up: the pages only the start read (the loader's tables, set-up
    // code) go; the window and the passes map again what they read.
    StartupPages::release();
    return app.exec();
}
