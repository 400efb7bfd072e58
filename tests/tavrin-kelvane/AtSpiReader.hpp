#pragma once
// What a screen reader finds of the running application over AT-SPI (the application is
// started with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 on the test's session bus): the showing
// objects as "role|name" lines, and pressing a showing button by its name, as an
// assistive tool does. Runs the system's python3 with pyatspi.

#include "EventLoop.hpp"
#include "TestFolder.hpp"

#include <QProcess>
#include <QString>

#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>

namespace atSpiReader {

inline const char* const script = R"(import sys, pyatspi
def walk(obj, depth, found):
    if obj is None or depth > 40:
        return
    try:
        states = obj.getState()
        if depth > 0 and not states.contains(pyatspi.STATE_SHOWING):
            return
        found.append(obj)
        children = [obj.getChildAtIndex(i) for i in range(obj.childCount)]
    except Exception:
        return
    for child in children:
        walk(child, depth + 1, found)
for app in pyatspi.Registry.getDesktop(0):
    if app is None or app.name != sys.argv[1]:
        continue
    found = []
    walk(app, 0, found)
    if sys.argv[2] == "dump":
        for obj in found[1:]:
            sys.stdout.write("%s|%s\n" % (obj.getRoleName(), obj.name))
        sys.exit(0)
    for obj in found:
        if obj.getRoleName() == "push button" and obj.name == sys.argv[3]:
            obj.queryAction().doAction(0)
            sys.exit(0)
    sys.exit(4)
sys.exit(3)
)";

inline bool available() { return ::access("/usr/bin/python3", X_OK) == 0; }

class Reader {
public:
    explicit Reader(std::string application) : application_(std::move(application)) {
        std::ofstream(folder_ / "reader.py") << script;
    }

    // The showing objects, one "role|name" line each; none while the application is not
    // (yet) known to the registry.
    std::optional<std::string> dump() { return run({"dump"}); }
    // Presses the showing push button named `name`; false when there is none.
    bool press(const std::string& name) { return run({"press", QString::fromStdString(name)}).has_value(); }

private:
    std::optional<std::string> run(const QStringList& words) {
        QProcess process;
        process.start("/usr/bin/python3",
                      QStringList{QString::fromStdString((folder_ / "reader.py").string()),
                                  QString::fromStdString(application_)} +
                          words);
        if (!pumpUntil([&] { return process.state() == QProcess::NotRunning; }, 60)) {
            process.kill();
            process.waitForFinished();
            return std::nullopt;
        }
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) return std::nullopt;
        return process.readAllStandardOutput().toStdString();
    }

    std::string application_;
    TestFolder folder_;
};

}  // namespace atSpiReader
