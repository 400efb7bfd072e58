// The helper's registration and connection as the application sees them: the service's
// state, the program check and the version check by ping, the one automatic reinstall of
// a run, and the connection made on demand and dropped when it ends.

#include "VantorCore/Fans/FanController.hpp"

#include "Platform/Hwmon.hpp"
#include "VantorCore/Fans/FanControllerShared.hpp"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// Both texts are shown to the owner as the reason of an `unavailable` state, this one from the
// constructor without a helper, the next from failed program or version checks.
constexpr const char* noHelper = "в этой сборке нет помощника";
constexpr const char* oldHelper = "старая версия помощника";
// How long a status request may take before it counts as failed, and the pause before
// it is asked once more on a fresh connection.
constexpr double pingLimit = 5.0;
// An unanswered helper costs a 5 s wait, this 2 s pause and another 5 s wait, about 12 s before
// `pingFailed` restarts the helper or gives up on it.
constexpr double pingRetry = 2.0;
// The periodic refresh re-reads the service no more often than this.
constexpr double refreshEvery = 5.0;
// Status reads after an install, one second apart: ten reads have nine pauses between them, so a
// service that stays unregistered holds up the completion for about nine seconds.
constexpr int registrationTries = 10;

FanController::HelperState stateOf(FanHelperService::Status status) {
    using Kind = FanController::HelperState::Kind;
    switch (status) {
    case FanHelperService::Status::enabled:
        return {Kind::ready, {}};
    case FanHelperService::Status::requiresApproval:
        return {Kind::needsApproval, {}};
    case FanHelperService::Status::notRegistered:
        return {Kind::notInstalled, {}};
    }
    // A value outside the three cases counts as not installed, a state that `refreshHelperState`
    // keeps re-reading.
    return {Kind::notInstalled, {}};
}

}  // namespace

std::string FanController::HelperState::description() const {
    switch (kind) {
    case Kind::unavailable:
        return "unavailable(\"" + reason + "\")";
    case Kind::notInstalled:
        return "notInstalled";
    case Kind::needsApproval:
        return "needsApproval";
    case Kind::ready:
        return "ready";
    }
    return "notInstalled";
}

// Nothing is set in `env_` here, which is why the methods that use its service or background
// runner return first when `inert_` is set.
FanController::FanController()
    : inert_(true), shared_(std::make_shared<Shared>(this)), helper_{HelperState::Kind::unavailable, noHelper} {}

FanController::FanController(FanControllerEnvironment environment)
    : env_(std::move(environment)), shared_(std::make_shared<Shared>(this)) {
    // A rendering run starts as if its one restart were already spent, so it pings but never
    // restarts the installed helper.
    autoReinstalled_ = env_.render;
    if (std::optional<UserDefaults> defaults = env_.defaults ? env_.defaults() : std::nullopt) {
        settings_ = FanSettings::load(*defaults);
    }
    refreshStatus();
    // A helper installed from another build of the application is restarted once, and
    // checked again afterwards.
    const bool registered = helper_.kind != HelperState::Kind::notInstalled;
    // The program is compared only when a service is registered; without one it counts as current,
    // which keeps the first start from trying to restart something that is not there.
    const bool programCurrent = !registered || env_.service->programCurrent();
    if (autoReinstalled_) {
        ping(true);
    } else {
        std::optional<UserDefaults> defaults = env_.defaults ? env_.defaults() : std::nullopt;
        // A one-time request to restart the helper. The flag is removed before the restart, so the
        // next launch does not repeat it; if the removal fails, that is logged and this launch
        // goes on as usual.
        const bool renamed = defaults && defaults->flag("renameFanHelper").value_or(false);
        if (renamed) {
            try {
                defaults->remove("renameFanHelper");
            } catch (const DefaultsError& e) {
                if (env_.log) env_.log(std::string("Tavrin Kelvane fans: ") + e.what());
            }
        }
        if ((renamed && registered) || !programCurrent) {
            // Set before the restart begins, so that a ping failing afterwards ends in
            // `unavailable` instead of starting a second restart.
            autoReinstalled_ = true;
            automaticReinstall();
        } else {
            ping(true);
        }
    }
    // The stored preset is only remembered here, since no fans have been seen yet. An unknown name
    // or `automatic` leaves nothing pending.
    if (settings_.restoreAtLaunch && !env_.render) {
        std::optional<UserDefaults> defaults = env_.defaults ? env_.defaults() : std::nullopt;
        std::optional<std::string> raw = defaults ? defaults->text("fanPreset") : std::nullopt;
        std::optional<FanPreset> stored = raw ? Fans::presetFrom(*raw) : std::nullopt;
        if (stored && *stored != FanPreset::automatic) pendingRestore_ = stored;
    }
    if (env_.wakeWatch) {
        wake_ = env_.wakeWatch([weak = std::weak_ptr<Shared>(shared_)] {
            if (auto shared = weak.lock(); shared && shared->self) shared->self->didWake();
        });
    }
}

FanController::~FanController() {
    // Cleared before the members go: callbacks that still reach the shared block, even one holding
    // it locked, find no controller and return without touching it.
    shared_->self = nullptr;
    ramp_.reset();
    heartbeat_.reset();
    follow_.reset();
    wake_.reset();
    connection_.reset();
}

bool FanController::supported() {
    // Worked out at the first call and kept for the life of the process, so a flag changed later
    // has no effect until the next start.
    static const bool once = [] {
        std::optional<UserDefaults> defaults = UserDefaults::open("com.plorva.TavrinVantor");
        std::ifstream in("/proc/self/cmdline", std::ios::binary);
        const std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Arguments in this file each end with a zero byte. Searching for it too makes `--render`
        // match while a longer argument such as `--render-size` does not.
        const bool render = line.find(std::string("--render") + '\0') != std::string::npos;
        return supportedOn("/sys", defaults && defaults->flag("FanHelperDebug").value_or(false), render);
    }();
    return once;
}

bool FanController::supportedOn(const std::filesystem::path& sysRoot, bool debugFlag, bool render) {
    if (render || debugFlag) return true;
    for (const Hwmon::Chip& chip : Hwmon::chips(sysRoot)) {
        for (const Hwmon::Fan& fan : chip.fans) {
            std::error_code error;
            // For fan 2 this looks for `pwm2_enable` beside its readings. The `error_code` form
            // keeps a failed lookup from throwing; such a fan simply does not count.
            if (std::filesystem::exists(fan.folder / ("pwm" + std::to_string(fan.index) + "_enable"), error)) return true;
        }
    }
    return false;
}

FanController::Observation FanController::observe(std::function<void()> changed) const {
    // The caller holds the only lasting reference to the callback, as the list is read through
    // weak ones. Letting go of the token therefore ends the observation, with no call to
    // unsubscribe.
    auto token = std::make_shared<std::function<void()>>(std::move(changed));
    shared_->observers.push_back(token);
    return token;
}

bool FanController::alive() const { return shared_->self != nullptr; }

void FanController::publish() {
    // Strong references are gathered before any callback runs, because a callback may add
    // observers and so move the list. An observer released by an earlier callback in the same
    // round is still called once more.
    std::vector<std::shared_ptr<std::function<void()>>> live;
    for (auto& observer : shared_->observers) {
        if (auto held = observer.lock()) live.push_back(std::move(held));
    }
    std::erase_if(shared_->observers, [](const auto& observer) { return observer.expired(); });
    for (auto& observer : live) (*observer)();
}

void FanController::setMessage(std::optional<std::string> message) {
    message_ = std::move(message);
    publish();
}

void FanController::setHelper(HelperState helper) {
    helper_ = std::move(helper);
    publish();
}

void FanController::runMain(std::function<void(FanController&)> step) {
    // Without a main-thread runner the step is dropped. Otherwise the controller is looked up when
    // the step runs, not when it is queued, so it may be destroyed in between.
    if (!env_.main) return;
    env_.main([weak = std::weak_ptr<Shared>(shared_), step = std::move(step)] {
        if (auto shared = weak.lock(); shared && shared->self) step(*shared->self);
    });
}

void FanController::after(double seconds, std::function<void(FanController&)> step) {
    if (!env_.timer) return;
    // A one-shot timer is kept by the controller until it has fired, and goes with it.
    const std::uint64_t id = ++nextPending_;
    pending_[id] = env_.timer(seconds, false, [weak = std::weak_ptr<Shared>(shared_), step = std::move(step), id] {
        auto shared = weak.lock();
        if (!shared || !shared->self) return;
        FanController& self = *shared->self;
        auto found = self.pending_.find(id);
        if (found == self.pending_.end()) return;
        // Erasing the entry directly could destroy the timer, and with it the closure that is
        // running now and owns `step`. Moving it out first also lets `step` add new timers to
        // `pending_`.
        const std::unique_ptr<FanTimer> keep = std::move(found->second);  // this timer, until its work is done
        self.pending_.erase(found);
        step(self);
    });
}

void FanController::defaultsSet(const char* key, const DefaultsValue& value) {
    // A demo instance writes nothing. For others a failed write is logged and otherwise ignored,
    // so callers cannot tell that the value was not stored.
    if (previewed_ || !env_.defaults) return;
    try {
        if (std::optional<UserDefaults> defaults = env_.defaults()) defaults->set(key, value);
    } catch (const DefaultsError& e) {
        if (env_.log) env_.log(std::string("Tavrin Kelvane fans: ") + e.what());
    }
}

void FanController::refreshStatus() {
    if (inert_) return;
    // Replaces whatever state was shown, including `unavailable` and its reason; a registered
    // service then reads as `ready` until a ping fails again.
    setHelper(stateOf(env_.service->status()));
}

void FanController::registerHelper(std::function<void()> then) {
    if (inert_ || previewed_) {
        if (then) then();
        return;
    }
    // Makes an automatic restart still under way discard its result, which would otherwise
    // overwrite the state read after this install.
    ++installGeneration_;
    std::shared_ptr<FanHelperService> service = env_.service;
    // The background step holds its own references to the service and the main-thread runner, and
    // reaches the controller only back on its thread. If the controller is gone by then, `then` is
    // not called.
    env_.background([service, weak = std::weak_ptr<Shared>(shared_), main = env_.main, then = std::move(then)] {
        std::optional<std::string> failure = service->install();
        main([weak, failure, then] {
            auto shared = weak.lock();
            if (!shared || !shared->self) return;
            FanController& self = *shared->self;
            if (failure) self.setMessage(*failure);
            self.refreshStatus();
            if (then) then();
        });
    });
}

void FanController::dropConnection() {
    // Separates the old connection from its successor. Say one was made as generation 1: dropping
    // gives 2, the next connection gets 3, and a late end notice from 1 no longer clears it.
    ++connectionGeneration_;
    connection_.reset();
}

void FanController::reinstall(const std::function<void()>& completion) {
    if (inert_ || previewed_) {
        if (completion) completion();
        return;
    }
    // What was known about the old helper is void from here: it must answer a new ping on a new
    // connection before `verified_` is set again.
    verified_ = false;
    heartbeat_.reset();
    dropConnection();
    ++installGeneration_;
    std::shared_ptr<FanHelperService> service = env_.service;
    env_.background([service, weak = std::weak_ptr<Shared>(shared_), main = env_.main, completion] {
        std::optional<std::string> failure = service->install();
        main([weak, failure, completion] {
            auto shared = weak.lock();
            if (!shared || !shared->self) return;
            if (failure) shared->self->setMessage(*failure);
            // The state is re-read even after a failed install, as an earlier registration may
            // still stand. Passing `!failure` keeps the error message from being cleared at the
            // end.
            shared->self->registerAttempts(registrationTries, !failure, completion);
        });
    });
}

void FanController::registerAttempts(int attempts, bool installed, std::function<void()> then) {
    refreshStatus();
    // Only a missing registration is worth waiting for; a service that needs approval or is ready
    // ends the loop at once. At `attempts` 1 the result is taken as it is.
    if (helper_.kind == HelperState::Kind::notInstalled && attempts >= 2) {
        after(1.0, [attempts, installed, then](FanController& self) { self.registerAttempts(attempts - 1, installed, then); });
        return;
    }
    if (installed) setMessage(std::nullopt);
    // Does nothing unless the state is `ready`. `then` runs without waiting for the answer, so
    // completion does not mean the helper is verified.
    ping(true);
    if (then) then();
}

void FanController::automaticReinstall() {
    verified_ = false;
    heartbeat_.reset();
    dropConnection();
    std::shared_ptr<FanHelperService> service = env_.service;
    // Remembered, not raised: an install by the owner started meanwhile raises the counter, and
    // the comparison below then drops this restart's result.
    const std::uint64_t generation = installGeneration_;
    env_.background([service, weak = std::weak_ptr<Shared>(shared_), main = env_.main, generation] {
        std::optional<std::string> refused = service->restart();
        const bool current = !refused && service->programCurrent();
        main([weak, refused, current, generation] {
            auto shared = weak.lock();
            if (!shared || !shared->self) return;
            FanController& self = *shared->self;
            if (self.installGeneration_ != generation) return;
            if (refused) {
                self.setHelper({HelperState::Kind::unavailable, *refused});
                return;
            }
            self.refreshStatus();
            // The restart went through but the running program is still not the expected one, so
            // restarting again would not help. With no registration there is no program to call
            // old, and the flow goes on.
            if (!current && self.helper_.kind != HelperState::Kind::notInstalled) {
                self.setHelper({HelperState::Kind::unavailable, oldHelper});
                return;
            }
            self.ping(true);
        });
    });
}

void FanController::refreshHelperState(double secondsSince1970) {
    refreshHelperState(Clock::fromSecondsSince1970(secondsSince1970));
}

void FanController::refreshHelperState(Date now) {
    if (inert_ || env_.render) return;
    // With the last read at 100 s, a call at 103 s returns and one at 105 s reads again.
    // `statusRead_` starts in the distant past, so the first call is not held back.
    if (Clock::secondsBetween(statusRead_, now) < refreshEvery) return;
    // These two states can change outside the application, by an approval or an install. `ready`
    // and `unavailable` are left alone, so a failed helper does not flip back to `ready` with
    // every refresh.
    if (helper_.kind != HelperState::Kind::notInstalled && helper_.kind != HelperState::Kind::needsApproval) return;
    statusRead_ = now;
    refreshStatus();
    if (ready()) {
        setMessage(std::nullopt);
        ping(true);
    }
}

void FanController::ping(bool retry) {
    if (inert_ || !ready()) return;
    // Shared by the reply and the time limit below: whichever comes later can see whether an
    // answer was already handled.
    auto answered = std::make_shared<bool>(false);
    auto replyStep = [answered, retry](FanController& self, const std::string& text) {
        *answered = true;
        if (text.rfind("error:", 0) == 0) {
            // The prefix "error: " is 7 characters long, so "error: refused" gives the reason
            // "refused"; a bare "error:" has nothing after it and gives an empty reason.
            self.pingFailed(retry, text.size() > 7 ? text.substr(7) : std::string());
        } else if (FanHelperIDs::isCurrent(text)) {
            self.verified_ = true;
            self.publish();
        } else if (text.empty()) {
            // The connection ended before the helper answered.
            self.pingFailed(retry, "connection closed");
        } else {
            self.pingFailed(retry, oldHelper);
        }
    };
    std::shared_ptr<FanHelperProtocol> proxy =
        helperProxy([this, replyStep](const std::string& error) { replyStep(*this, "error: " + error); });
    if (proxy) {
        proxy->status([weak = std::weak_ptr<Shared>(shared_), main = env_.main, replyStep](std::string text) {
            main([weak, replyStep, text = std::move(text)] {
                if (auto shared = weak.lock(); shared && shared->self) replyStep(*shared->self, text);
            });
        });
    }
    after(pingLimit, [answered, retry](FanController& self) {
        if (!*answered) self.pingFailed(retry, "");
    });
}

void FanController::pingFailed(bool retry, const std::string& reason) {
    // An answer or timeout that arrives after the state has moved on, for example to
    // `notInstalled`, must not start a retry or a restart.
    if (!ready() || previewed_) return;
    // Failures climb in steps: first a fresh connection and a second ping, then the run's single
    // restart, and after that `unavailable` with the reason.
    if (retry) {
        dropConnection();
        after(pingRetry, [](FanController& self) { self.ping(false); });
    } else if (autoReinstalled_) {
        setHelper({HelperState::Kind::unavailable, reason});
    } else {
        autoReinstalled_ = true;
        automaticReinstall();
    }
}

std::shared_ptr<FanHelperProtocol> FanController::helperProxy(const std::function<void(const std::string&)>& onError) {
    if (inert_ || previewed_ || !env_.connect) {
        if (onError) onError("no helper");
        return nullptr;
    }
    if (!connection_) {
        // Taken before connecting, so the end notice carries the number of the very connection it
        // belongs to.
        const std::uint64_t generation = ++connectionGeneration_;
        std::unique_ptr<FanHelperProtocol> made =
            env_.connect([weak = std::weak_ptr<Shared>(shared_), main = env_.main, generation] {
                main([weak, generation] {
                    auto shared = weak.lock();
                    if (!shared || !shared->self) return;
                    FanController& self = *shared->self;
                    // Only the current connection is cleared, but `onConnectionLost` is told in
                    // either case, also when the one that ended had already been replaced.
                    if (self.connectionGeneration_ == generation) self.connection_.reset();
                    if (self.onConnectionLost) self.onConnectionLost();
                });
            });
        if (!made) {
            if (onError) onError("the helper does not answer at its socket");
            return nullptr;
        }
        connection_ = std::move(made);
    }
    // Callers share ownership, so a proxy they still hold outlives `dropConnection`. The same
    // connection serves later calls until it ends or is dropped.
    return connection_;
}
