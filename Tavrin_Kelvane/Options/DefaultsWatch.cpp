#include "Tavrin_Kelvane/Options/DefaultsWatch.hpp"

#include "Platform/UserDefaults.hpp"
#include "VantorCore/Queue/QueueGuardSettings.hpp"

#include <QDir>
#include <QFileInfo>

DefaultsWatch::DefaultsWatch(QObject* parent) : QObject(parent) {
    if (std::optional<UserDefaults> defaults = UserDefaults::open(QueueGuardSettings::suite))
        file_ = QString::fromStdString(defaults->file().string());
    if (file_.isEmpty()) return;
    follow();
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] {
        follow();
        Q_EMIT changed();
    });
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, [this] {
        follow();
        Q_EMIT changed();
    });
}

// The nearest folder on the document's way that exists is watched (none is made: the first
// write makes them), and the document once it is there: a replaced document is a new file.
void DefaultsWatch::follow() {
    QString folder = QFileInfo(file_).absolutePath();
    while (!QFileInfo(folder).isDir() && folder != QFileInfo(folder).absolutePath())
        folder = QFileInfo(folder).absolutePath();
    const QStringList watched = watcher_.directories();
    if (!watched.isEmpty() && watched.front() != folder) watcher_.removePaths(watched);
    if (!watcher_.directories().contains(folder)) watcher_.addPath(folder);
    if (!watcher_.files().contains(file_) && QFileInfo::exists(file_)) watcher_.addPath(file_);
}
