#pragma once
// What companion modules ask of the running application: a request text arrives as the
// session-bus signal "show" (CompanionBus), passes the signature check of ModuleAuth and
// is carried out on the GUI thread: the main window at the queue or a section, the quit
// suggestion, a multiplexer terminal opened or started, a paused process tree resumed.
// There is no answer; a request that fails the check or names nothing is dropped without
// a sign.

#include "Platform/Clock.hpp"
#include "VantorCore/Companion/ModuleAuth.hpp"

#include <QDBusMessage>
#include <QObject>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class Monitor;
class Terminals;

class ModuleRequests : public QObject {
    Q_OBJECT

public:
    struct Hooks {
        std::function<Date()> now;
        // The installation's key file, read anew for every request; by default ModuleAuth's.
        std::filesystem::path keyFile;
        // The application's terminal windows; by default those of the running application.
        std::function<Terminals*()> terminals;
        // The companion apps' look at the paired Macs; by default `MacsPeek::peekIfDue`.
        std::function<void()> peekMacs;
        // The system beep; by default the application's.
        std::function<void()> beep;
    };

    explicit ModuleRequests(Monitor& monitor, Hooks hooks = {});

    // Listens on the session bus for the life of this object; false (said once on
    // standard error) without a bus.
    bool startObserving();
    // One request text as it arrived.
    void handle(const std::string& text);
    // One accepted request, split into its words.
    void perform(const std::vector<std::string>& words);
    // Types `path`, shell-quoted and followed by a space, into the focused pane of the front
    // terminal window (nothing runs: no line end); beeps for a path unsafe for a terminal
    // and without such a pane.
    void typePath(const std::string& path);

private Q_SLOTS:
    void received(const QDBusMessage& message);

private:
    Monitor& monitor_;
    Hooks hooks_;
    ModuleAuth::Seen seen_;
};
