#include "Tavrin_Kelvane/Options/DefaultsWatch.hpp"

#include "Platform/UserDefaults.hpp"
#include "VantorCore/Queue/QueueGuardSettings.hpp"

#include <QDir>
#include <QFileInfo>

DefaultsWatch::DefaultsWatch(QObject* parent) : QObject(parent) {
    if (std::optional<UserDefaults> defaults = UserDefaults::open(QueueGuardSettings::suite))
        file_ = QString::fromStdString(defaults->file().string());
    if (file_.isEmpty()) return;
    const QString folder = QFileInfo(file_).absolutePath();
    QDir().mkpath(folder);
    watcher_.addPath(folder);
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

// A replaced document is a new file: it is watched again once it is there.
void DefaultsWatch::follow() {
    if (!watcher_.files().contains(file_) && QFileInfo::exists(file_)) watcher_.addPath(file_);
}
