#pragma once
// Tells when the application's settings document changes, whoever wrote it: another window
// of this application, the command-line tool or a second copy. The document is replaced
// whole on every write, so its folder is watched for the new file.

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>

class DefaultsWatch : public QObject {
    Q_OBJECT

public:
    explicit DefaultsWatch(QObject* parent = nullptr);

Q_SIGNALS:
    void changed();

private:
    void follow();

    QFileSystemWatcher watcher_;
    QString file_;
};
