#pragma once
// Keeps the session host in step with this application: a host of another version is
// stopped (its live sessions saved first when it cannot save them itself), the restart is
// logged, and the client reconnects, which starts the current host. It also connects
// when something else needs the host, and at the first check of a run brings back the
// saved terminal windows. Checked at start-up and every 300 seconds.
//
// The restart runs only for an installed copy (run from an install root) or with
// TAVRIN_HOST_KEEPER=1; a copy run from a build folder never probes the host.

#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>
#include <string>

class Terminals;

class TermHostKeeper : public QObject {
    Q_OBJECT
public:
    static constexpr int intervalSeconds = 300;

    struct Inputs {
        bool eligible = false;
        bool needed = false;
        bool restoreLayout = false;
    };

    struct Options {
        std::string programPath;                      // this program, for "installed"
        std::optional<std::string> keeperVariable;    // TAVRIN_HOST_KEEPER
        std::string socketPath;
        std::string appVersion;
        std::function<bool()> needed;                 // remote access and the like
        std::function<bool()> savedLayout;            // a saved layout with a window
        double probeTimeout = 3;
        double captureTimeout = 8;
        double stopWait = 5;
        int recheckMilliseconds = 5000;
    };

    TermHostKeeper(Terminals& terminals, Options options);
    // This program, its environment, the host's socket, this build's version, remote
    // access as what else needs the host, and the layout in the application's settings.
    static Options standardOptions();

    // A check now, then one every 300 seconds.
    void start();
    void check();

    static bool eligible(const std::string& programPath, const std::optional<std::string>& keeperVariable);
    // The background work of one check: whether a host was replaced, and whether the
    // follow-up is to run at all.
    struct Outcome {
        bool restarted = false;
        bool followUp = false;
    };
    static Outcome refresh(const Inputs& inputs, const Options& options);
    void finish(bool restarted, bool restoreLayout);

    // Checks begun (for tests that wait for one).
    int checks() const { return checks_; }

Q_SIGNALS:
    void checked();

private:
    Terminals& terminals_;
    Options options_;
    bool firstCheckDone_ = false;
    QTimer timer_;
    int checks_ = 0;
};
