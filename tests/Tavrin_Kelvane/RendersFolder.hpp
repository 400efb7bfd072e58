#pragma once
// Where the windows' tests save their renders: build/tests/renders beside the test
// program, made when missing. When the running user may not write there (a build of
// another user's, a read-only checkout), a folder under the program's own temporary
// folder takes them: the views are still drawn and saved, only not kept. The renders of a
// test entry that asks for a screen of a given size say so in their names.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdlib>
#include <unistd.h>

inline QString rendersFolder() {
    const QString beside = QCoreApplication::applicationDirPath() + "/renders";
    if (QDir().mkpath(beside) && ::access(QFile::encodeName(beside).constData(), W_OK) == 0) return beside;
    const char* data = std::getenv("XDG_DATA_HOME");
    const QString own = QDir::cleanPath(QString::fromLocal8Bit(data ? data : "/tmp") + "/../renders");
    QDir().mkpath(own);
    return own;
}

// "-1366x768" in the entry run on a screen of that size, else nothing.
inline QString screenSuffix() {
    const QString screen = qEnvironmentVariable("TAVRIN_TESTS_SCREEN");
    return screen.isEmpty() ? QString() : '-' + screen;
}
