/*
 * Builds the application object, the monitor, the Macs and the terminal services in one function,
 * joins them with callbacks, works through the deferred flags and then blocks in the event loop.
 * The callbacks hold references to the function's locals, so they are meant for the time the loop
 * runs.
 */
#include "Tavrin_Kelvane/Entry/TryMain.hpp"

#include "Platform/CaughtSignal.hpp"
#include "Tavrin_Kelvane/Entry/AppServices.hpp"
#include "Tavrin_Kelvane/Entry/ApplicationLook.hpp"
#include "Tavrin_Kelvane/Entry/DisplayPlatform.hpp"
#include "Tavrin_Kelvane/Entry/EmbeddedTool.hpp"
#include "Tavrin_Kelvane/Entry/TerminalHandOff.hpp"
#include "Tavrin_Kelvane/Macs/MyMacs.hpp"
#include "Tavrin_Kelvane/MainWindow/MainWindow.hpp"
#include "Tavrin_Kelvane/Monitor/Monitor.hpp"
#include "Tavrin_Kelvane/Notices/UserNotifications.hpp"
#include "Tavrin_Kelvane/Terminals/TerminalServices.hpp"

#include <QApplication>
#include <QTimer>

#include <csignal>
#include <memory>
#include <vector>

namespace TryMain {

int run(int argc, char** argv, const LaunchFlags::Flags& flags, std::istream& in) {
    // Has to come before QApplication: Qt reads its platform choice from the environment while
    // that object is constructed.
    DisplayPlatform::applyToEnvironment();
    QApplication app(argc, argv);
    ApplicationLook::take(app);
    // Queued, so work posted from another thread runs in the thread of `app`, on a later turn of
    // its event loop and not inside the caller.
    WorkQueue mainQueue = [&app](std::function<void()> work) {
        QMetaObject::invokeMethod(&app, std::move(work), Qt::QueuedConnection);
    };
    std::vector<std::unique_ptr<CaughtSignal::Source>> quitSignals;
    // quit() makes exec() below return, so a signal leaves by the same path as closing the last
    // window.
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        quitSignals.push_back(CaughtSignal::watch(signal, mainQueue, [] { QCoreApplication::quit(); }));

    Monitor::Options options;
    options.preview = true;
    options.showMainWindow = [](Monitor& monitor, std::optional<MainSection> section) { MainWindow::show(monitor, section); };
    // Lives as long as the application's loop runs.
    Monitor monitor(std::move(options));

    MyMacs& macs = AppServices::installMacs(mainQueue);
    TerminalServices terminals(EmbeddedTool::ofThisProgram());
    terminals.terminals().postNotice = [&monitor](const std::string& title, const std::string& body) {
        monitor.notices().post(QString::fromStdString(title), QString::fromStdString(body));
    };
    terminals.terminals().showMyMacs = [&monitor] { monitor.showMainWindow(MainSection::macs); };
    monitor.terminalEntries = [&terminals](bool askHost) { return AppServices::terminalEntries(terminals, askHost); };
    for (const LaunchFlags::Deferred& flag : flags.deferred) {
        // A link is added at once, while a terminal flag is copied into a timer and runs a second
        // later, when the loop is turning.
        if (std::optional<std::string> link = LaunchFlags::addMacLink(flag, in)) macs.add(*link);
        if (TerminalHandOff::isTerminalFlag(flag))
            QTimer::singleShot(1000, &terminals, [&terminals, flag] { terminals.run(flag); });
    }

    MainWindow::show(monitor, std::nullopt);
    app.exec();
    return 0;
}

}  // namespace TryMain
