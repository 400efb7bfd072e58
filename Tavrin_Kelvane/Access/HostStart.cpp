/*
 * Runs the wait for the session host on a detached thread and posts the answer back to the GUI
 * thread.
 */
#include "Tavrin_Kelvane/Access/HostStart.hpp"

#include "TermCore/Host/TermHostLauncher.hpp"
#include "TermCore/Host/TermPaths.hpp"

#include <QCoreApplication>
#include <QPointer>

#include <thread>

namespace HostStart {

void onWorker(const Launch& launch, QObject* context, std::function<void(bool running)> done) {
    QPointer<QObject> alive(context);
    // Everything the thread needs is copied, since `launch` is a reference that may end before the
    // thread does.
    std::thread([alive, done = std::move(done), tool = launch.tool.string(),
                 socket = launch.socket.empty() ? Term::TermPaths::socketPath() : launch.socket,
                 timeout = launch.timeout] {
        const bool running = Term::TermHostLauncher::ensureRunning(tool, socket, timeout);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [alive, done, running] {
                if (alive && done) done(running);
            },
            Qt::QueuedConnection);
    }).detach();
}

}  // namespace HostStart
