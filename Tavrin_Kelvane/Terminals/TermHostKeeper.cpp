/*
 * Runs periodic checks that compare the running host's version with this program's and replace the
 * host when they differ. check() gathers its inputs on the keeper's thread, refresh() does the
 * blocking probe, capture and stop on a pool thread, and finish() reconnects back on the
 * application's thread. What crosses between threads is copied, so refresh() touches no member of
 * the keeper. A restart schedules one more check soon afterwards.
 */
#include "Tavrin_Kelvane/Terminals/TermHostKeeper.hpp"

#include "Platform/Clock.hpp"
#include "LinkCore/RemoteIdentity.hpp"
#include "TermCore/Connector/ClaudeRemote.hpp"
#include "TermCore/Host/TermConnection.hpp"
#include "TermCore/Host/TermPaths.hpp"
#include "Tavrin_Kelvane/Terminals/TerminalLayout.hpp"
#include "TermCore/Host/TermHostRefresh.hpp"
#include "TermCore/Host/TermSessionStore.hpp"
#include "TermCore/Runners/RunnersConfig.hpp"
#include "Tavrin_Kelvane/Assistant/AssistantLink.hpp"
#include "Tavrin_Kelvane/Terminals/Terminals.hpp"
#include "VantorCore/Store/ActionLog.hpp"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include <cstdlib>
#include <filesystem>

TermHostKeeper::TermHostKeeper(Terminals& terminals, Options options)
    : terminals_(terminals), options_(std::move(options)) {
    // Only the interval is set here; nothing is checked until start() or check() is called.
    timer_.setInterval(intervalSeconds * 1000);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { check(); });
}

TermHostKeeper::Options TermHostKeeper::standardOptions() {
    Options o;
    std::error_code error;
    // The error_code overload does not throw: if the link cannot be read, the path is simply
    // empty.
    o.programPath = std::filesystem::read_symlink("/proc/self/exe", error).string();
    if (const char* v = std::getenv("TAVRIN_HOST_KEEPER")) o.keeperVariable = v;
    o.socketPath = Term::TermPaths::socketPath();
    o.appVersion = Term::TermPaths::appVersion();
    // The host also carries the remote gateway, the assistant's connector and the lending
    // of work to paired machines: any of them switched on needs it running.
    o.needed = [] {
        return RemoteIdentity::isEnabled() || ClaudeRemote::loadSettings().enabled || RunnersConfig::load().active();
    };
    o.savedLayout = [] {
        std::optional<UserDefaults> d = UserDefaults::open("com.plorva.TavrinVantor");
        std::optional<TerminalLayout> layout = d ? TerminalLayout::load(*d) : std::nullopt;
        return layout && !layout->windows.empty();
    };
    return o;
}

void TermHostKeeper::start() {
    // The timer first fires after a full interval, so the start-up check has to be made directly.
    check();
    timer_.start();
}

bool TermHostKeeper::eligible(const std::string& programPath, const std::optional<std::string>& keeperVariable) {
    return AssistantLink::installed(programPath) || keeperVariable == "1";
}

void TermHostKeeper::check() {
    ++checks_;
    Inputs inputs;
    inputs.eligible = eligible(options_.programPath, options_.keeperVariable);
    inputs.needed = options_.needed && options_.needed();
    // The flag is used up by the first check even when this copy is not eligible, so later checks,
    // the one after a restart included, do not bring the windows back again.
    bool first = !firstCheckDone_;
    firstCheckDone_ = true;
    // Ordered so that the saved layout is read only at an eligible first check.
    inputs.restoreLayout = inputs.eligible && first && options_.savedLayout && options_.savedLayout();
    QPointer<TermHostKeeper> self(this);
    Options options = options_;
    // The guarded pointer is only carried through the pool thread and tested in the queued call on
    // qApp's thread, since the keeper may be destroyed while the probe waits.
    QThreadPool::globalInstance()->start([self, inputs, options] {
        Outcome outcome = refresh(inputs, options);
        // checked() is emitted after finish() and also when there was nothing to follow up, so a
        // waiter gets its signal either way.
        QMetaObject::invokeMethod(
            qApp,
            [self, inputs, outcome] {
                if (!self) return;
                if (outcome.followUp) self->finish(outcome.restarted, inputs.restoreLayout);
                Q_EMIT self->checked();
            },
            Qt::QueuedConnection);
    });
}

TermHostKeeper::Outcome TermHostKeeper::refresh(const Inputs& inputs, const Options& options) {
    namespace R = Term::TermHostRefresh;
    Outcome outcome;
    // Leaves before any probe. Such a copy still connects when something needs the host, but it
    // stops nothing.
    if (!inputs.eligible) {
        outcome.followUp = inputs.needed;
        return outcome;
    }
    // No answer within the timeout means there is nothing to compare, so no host is stopped and
    // only the follow-up is decided.
    if (std::optional<R::ProbeAnswer> answer = R::probe(options.socketPath, options.probeTimeout)) {
        // A host that reports no version counts as outdated.
        bool current = answer->version && *answer->version == options.appVersion;
        bool stop = !current;
        // Only an outdated host with live sessions that isRecentHost() does not accept needs the
        // capture. Its result then decides: if the sessions could not be saved, stop turns false
        // and the old host keeps running until a later check tries again. With 0 sessions the host
        // is stopped at once.
        if (stop && answer->sessions > 0 && !R::isRecentHost(answer->version)) {
            stop = R::capture(options.socketPath, TermSessionStore{TermSessionStore::defaultDirectory()},
                              options.captureTimeout);
        }
        if (stop) {
            std::vector<pid_t> stopped = R::stopHosts(options.stopWait);
            outcome.restarted = true;
            // With no version reported and 3 sessions, this reads "< 1.9.7 → " and this program's
            // version, then " · 3". With 0 sessions the last part is left off.
            std::string detail = answer->version.value_or("< 1.9.7") + " → " + options.appVersion;
            if (answer->sessions > 0) detail += " · " + std::to_string(answer->sessions);
            // The log takes a single process id: the first one stopped, or 0 when the list is
            // empty.
            VantorStore::log(VantorStore::Action{Clock::now(), "vantor", "term_host_restart",
                                                 stopped.empty() ? 0 : static_cast<std::int32_t>(stopped.front()),
                                                 "tavvan term-host", detail});
        }
    }
    // Read after the stop, so sessions stored while the host was being replaced count as well.
    // Saved sessions alone are reason enough to connect.
    bool saved = TermSessionStore{TermSessionStore::defaultDirectory()}.hasSavedSessions();
    outcome.followUp = inputs.needed || saved || outcome.restarted || inputs.restoreLayout;
    return outcome;
}

void TermHostKeeper::finish(bool restarted, bool restoreLayout) {
    if (restarted && terminals_.connected()) {
        // Forgets the connection and binds the panes again 2 s later; the old connection
        // then closes without a second loss.
        auto old = terminals_.currentConnection();
        // The connection is fetched beforehand because connectionLost() makes the client forget
        // it, and it is closed only afterwards.
        terminals_.connectionLost();
        if (old) old->close();
    }
    // Runs without a restart too, for a host that is merely needed or has saved sessions. The
    // layout is restored after this call, once connecting has been asked for.
    terminals_.connect();
    if (restoreLayout) terminals_.restoreLayout();
    if (restarted) {
        QPointer<TermHostKeeper> self(this);
        // Looks again after 5 seconds by default instead of waiting out the 300; if an outdated
        // host still answers, the whole replacement is repeated.
        QTimer::singleShot(options_.recheckMilliseconds, this, [self] {
            if (self) self->check();
        });
    }
}
