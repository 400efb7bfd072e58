/*
 * Each action here follows one path: change the fields, publish, hand copies to the background
 * runner, then let a posted step write the result and publish again. Because the fields are
 * touched on one thread only, they need no lock, but they may change while a step is away, so
 * results are matched to apps by path. A removal ends in a fresh load, which keeps the list and
 * the selection in line with the disk. Failures live both in remaining_ and in the saved store,
 * and changeFailures is what alters the store.
 */
#include "Tavrin_Kelvane/Uninstall/UninstallModel.hpp"

#include "Platform/UserDefaults.hpp"
#include "Tavrin_Kelvane/Uninstall/RunningApps.hpp"
#include "Tavrin_Kelvane/Uninstall/UninstallLists.hpp"
#include "Tavrin_Kelvane/Uninstall/UninstallMessages.hpp"
#include "VantorCore/Store/ActionLog.hpp"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include <algorithm>
#include <chrono>
#include <thread>

namespace uninstallModel {
namespace {

constexpr std::string_view domain = "com.plorva.TavrinVantor";
constexpr double listTimeout = 20, measureTimeout = 30, leftoverTimeout = 20;
// Without force, a removal waits longer for the app than a plain quit does (15 against 10); a
// forced one waits 3 in both cases.
constexpr double quitWait = 10, uninstallQuitWait = 15, forcedWait = 3;
// Time for killed or closing processes to disappear before the next look at the app.
constexpr auto afterKill = std::chrono::milliseconds(500);

// Empty when the defaults can't be opened or hold no flag, so that the caller picks the fallback:
// the constructor takes false for deleteNow_ and true for offerRetry_.
std::optional<bool> storedFlag(std::string_view key) {
    if (std::optional<UserDefaults> defaults = UserDefaults::open(domain)) return defaults->flag(key);
    return std::nullopt;
}

void storeFlag(std::string_view key, bool value) {
    try {
        if (std::optional<UserDefaults> defaults = UserDefaults::open(domain)) defaults->set(key, value);
    } catch (const DefaultsError&) {
        // The choice holds for this run; the next start reads the old one.
    }
}

// Hands `step` to the GUI thread, where it runs only while the model still exists.
void postTo(const QPointer<UninstallModel>& model, std::function<void(UninstallModel&)> step) {
    // The context object is the application, not the model, so the call can be queued without
    // touching a model that may be gone. The pointer is tested inside the queued call, on the
    // thread that owns the model, so the model can't vanish between test and use.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [model, step = std::move(step)] {
            if (model) step(*model);
        },
        Qt::QueuedConnection);
}

std::vector<std::string> pathsOf(const std::vector<Uninstall::Failure>& failures) {
    std::vector<std::string> out;
    for (const Uninstall::Failure& f : failures) out.push_back(f.path);
    return out;
}

bool contains(const std::vector<std::string>& paths, const std::string& path) {
    return std::find(paths.begin(), paths.end(), path) != paths.end();
}

}  // namespace
}  // namespace uninstallModel

using namespace uninstallModel;

UninstallModel::UninstallModel(Options options, QObject* parent)
    : QObject(parent), options_(std::move(options)), language_(options_.language.value_or(Language::current())) {
    // Both hooks are filled in here because later code calls them without checking.
    if (!options_.now) options_.now = [] { return Clock::now(); };
    // The pool may run several steps at once, so two of them can finish in either order.
    if (!options_.background)
        options_.background = [](std::function<void()> work) { QThreadPool::globalInstance()->start(std::move(work)); };
    remaining_ = Uninstall::savedFailures();
    deleteNow_ = storedFlag("uninstallDeleteNow").value_or(false);
    offerRetry_ = storedFlag("offerRetry").value_or(true);
}

void UninstallModel::setQuery(std::string query) {
    query_ = std::move(query);
    publish();
}

void UninstallModel::setChosen(const std::string& path, bool on) {
    if (on) chosen_.insert(path);
    else chosen_.erase(path);
    publish();
}

void UninstallModel::setForceQuit(bool on) {
    forceQuit_ = on;
    publish();
}

void UninstallModel::setDeleteNow(bool on) {
    deleteNow_ = on;
    storeFlag("uninstallDeleteNow", on);
    publish();
}

void UninstallModel::setOfferRetry(bool on) {
    offerRetry_ = on;
    storeFlag("offerRetry", on);
    publish();
}

std::vector<Uninstall::App> UninstallModel::filtered() const {
    if (UninstallLists::trimmedQuery(query_).empty()) return apps_;
    if (!names_) names_.emplace(UninstallLists::nameSearch(apps_));
    return UninstallLists::filtered(apps_, query_, *names_);
}

void UninstallModel::setApps(std::vector<Uninstall::App> apps) {
    apps_ = std::move(apps);
    // The search answers with positions in apps_; kept past a change of the list, it would point
    // at the wrong apps.
    names_.reset();
}

std::int64_t UninstallModel::selectedBytes() const {
    return UninstallLists::totalBytes(selected_ ? &*selected_ : nullptr, leftovers_, chosen_);
}

void UninstallModel::inBackground(std::function<void()> work) { options_.background(std::move(work)); }

void UninstallModel::begin(std::optional<UninstallSuggestion> suggestion, std::optional<std::string> path, bool retry) {
    suggestion_ = std::move(suggestion);
    message_.reset();
    // Read again at each opening, since the saved list may have changed after the constructor read
    // it.
    remaining_ = Uninstall::savedFailures();
    if (retry && !remaining_.empty()) {
        const bool reachable = std::all_of(remaining_.begin(), remaining_.end(),
                                           [](const Uninstall::Failure& f) { return Uninstall::canAccess(f); });
        failed_ = true;
        message_ = UninstallMessages::retryOffer(remaining_, reachable, language_);
    }
    publish();
    // The proposal's app takes precedence over `path`.
    load(suggestion_ ? std::optional<std::string>(suggestion_->appPath) : std::move(path));
}

// Works in two passes: the plain list is posted at once, so the window fills and the selection is
// made without waiting for sizes, and the measured, sorted list replaces it later. loading_ stays
// true until the second pass has arrived.
void UninstallModel::load(std::optional<std::string> select) {
    loading_ = true;
    publish();
    const QPointer<UninstallModel> self(this);
    inBackground([self, select = std::move(select), home = options_.home, roots = options_.roots,
                  sources = options_.sources] {
        std::vector<Uninstall::App> list = Uninstall::installedApps(false, listTimeout, home, roots, sources);
        // Takes its own copy of the list, because the background step goes on to measure and sort
        // its copy while this one waits in the queue.
        postTo(self, [list, select](UninstallModel& m) {
            m.setApps(list);
            const auto listed = [&](const std::string& path) {
                return std::find_if(list.begin(), list.end(), [&](const Uninstall::App& a) { return a.path == path; });
            };
            if (select && listed(*select) != list.end()) {
                m.select(*listed(*select));
            } else if (m.selected_ && listed(m.selected_->path) == list.end()) {
                m.selected_.reset();
                m.leftovers_.clear();
            }
            m.resized();
        });
        Uninstall::measureApps(list, measureTimeout);
        UninstallLists::sortBySize(list);
        postTo(self, [list](UninstallModel& m) {
            m.setApps(list);
            // selected_ is a copy, not a reference into apps_, so the measured record must be put
            // there too. Otherwise selectedBytes would go on counting the app's unmeasured size.
            if (m.selected_) {
                for (const Uninstall::App& a : list) {
                    if (a.path == m.selected_->path) {
                        m.selected_ = a;
                        break;
                    }
                }
            }
            m.loading_ = false;
            m.publish();
        });
    });
}

void UninstallModel::select(const Uninstall::App& app) {
    // Choosing the same app again keeps its leftovers and the user's ticks. If none were found,
    // the search runs again.
    if (selected_ && selected_->path == app.path && !leftovers_.empty()) return;
    selected_ = app;
    leftovers_.clear();
    chosen_.clear();
    forceQuit_ = false;
    // Selecting the proposal's app keeps the message, so a retry offer set by begin survives the
    // selection that load makes; another app clears it.
    if (!(suggestion_ && suggestion_->appPath == app.path)) message_.reset();
    findingLeftovers_ = true;
    publish();
    const QPointer<UninstallModel> self(this);
    inBackground([self, app, others = apps_, home = options_.home] {
        std::vector<Uninstall::Leftover> found = Uninstall::leftovers(app, others, true, leftoverTimeout, home);
        postTo(self, [app, found = std::move(found)](UninstallModel& m) {
            // If app B was chosen while A was being searched, A's result is dropped here;
            // otherwise A's files would be listed, and ticked for removal, under B.
            if (!m.selected_ || m.selected_->path != app.path) return;
            m.leftovers_ = found;
            m.chosen_ = UninstallLists::initiallyChosen(found);
            m.findingLeftovers_ = false;
            m.resized();
        });
    });
}

void UninstallModel::log(const std::string& kind, std::int32_t pid, const std::string& name,
                         const std::string& detail) const {
    VantorStore::log(VantorStore::Action{options_.now(), "owner", kind, pid, name, detail});
}

void UninstallModel::quit(const Uninstall::App& app, bool force) {
    // One quit at a time for each path; different apps may be quitting side by side.
    if (quitting_.count(app.path)) return;
    quitting_.insert(app.path);
    message_.reset();
    const std::vector<RunningApps::Instance> targets = RunningApps::of(app.path);
    for (const RunningApps::Instance& t : targets) RunningApps::terminate(t, force);
    // The log takes the first instance's pid, or 0 when nothing was running.
    log("quit_app", targets.empty() ? 0 : targets.front().pid, app.name,
        force ? "force · uninstall window" : "uninstall window");
    publish();
    const QPointer<UninstallModel> self(this);
    inBackground([self, app, force, targets] {
        RunningApps::waitTerminated(targets, force ? forcedWait : quitWait);
        // Force goes beyond the instances signalled above: killAll works from the app's path, and
        // the pause keeps the check below from counting processes that are just exiting.
        if (force) {
            RunningApps::killAll(app.path);
            std::this_thread::sleep_for(afterKill);
        }
        // Asked afresh rather than taken from the wait, so a process that started meanwhile counts
        // as running too.
        const bool stillRunning = !Uninstall::processes(app.path).empty();
        postTo(self, [app, force, stillRunning](UninstallModel& m) {
            // Released whatever the outcome, so that a failed quit can be followed by a forced
            // one.
            m.quitting_.erase(app.path);
            // The list and the selection hold separate copies of the record, and both need the new
            // state.
            for (Uninstall::App& a : m.apps_) {
                if (a.path == app.path) {
                    a.running = stillRunning;
                    break;
                }
            }
            if (m.selected_ && m.selected_->path == app.path) m.selected_->running = stillRunning;
            if (stillRunning) {
                m.failed_ = true;
                m.message_ = UninstallMessages::notQuit(app.name, force, m.language_);
            }
            m.resized();
        });
    });
}

void UninstallModel::uninstall() {
    if (!selected_) return;
    // The app, the ticked paths and both switches are copied now, so changes made while the app
    // closes don't alter what gets removed.
    const Uninstall::App app = *selected_;
    const std::vector<std::string> paths(chosen_.begin(), chosen_.end());
    const std::string detail = suggestion_ ? "по просьбе ИИ: " + suggestion_->reason : "menu";
    const bool force = forceQuit_, permanently = deleteNow_;
    running_ = true;
    message_.reset();
    const std::vector<RunningApps::Instance> targets = RunningApps::of(app.path);
    for (const RunningApps::Instance& t : targets) RunningApps::terminate(t, force);
    publish();
    const QPointer<UninstallModel> self(this);
    inBackground([self, app, paths, detail, force, permanently, targets, home = options_.home, roots = options_.roots,
                  sources = options_.sources] {
        RunningApps::waitTerminated(targets, force ? forcedWait : uninstallQuitWait);
        // A forced removal kills and pauses, an unforced one pauses only if something was running,
        // and an app that wasn't open goes straight on.
        if (force) {
            RunningApps::killAll(app.path);
            std::this_thread::sleep_for(afterKill);
        } else if (!targets.empty()) {
            std::this_thread::sleep_for(afterKill);
        }
        // Runs even if the wait ended with the app still open. afterUninstall looks for an error
        // ending in "quit it first" and then suggests forcing.
        const Uninstall::Result result =
            Uninstall::run(app.path, paths, "owner", detail, permanently, home, roots, true, {}, sources);
        postTo(self, [app, result](UninstallModel& m) { m.finishUninstall(app, result); });
    });
}

void UninstallModel::finishUninstall(const Uninstall::App& app, const Uninstall::Result& result) {
    running_ = false;
    // Success means the app itself went. If two leftovers fail after that, failed_ stays false and
    // the message counts 2.
    const bool removed = contains(result.trashed, app.path);
    failed_ = !removed;
    const std::vector<Uninstall::Failure> keptNow = UninstallLists::kept(result.failures);
    message_ = UninstallMessages::afterUninstall(app.name, app.path, result, deleteNow_, removed ? keptNow.size() : 0,
                                                 language_);
    // After a failure the selection and the ticks stay, so the user can try again at once.
    if (removed) {
        selected_.reset();
        leftovers_.clear();
        chosen_.clear();
    }
    keepFailures(result.failures);
    // Only a pending proposal for this very app is answered; removing another app leaves it open.
    // A failed removal answers it as well, with removed set to false.
    if (suggestion_ && suggestion_->status == "pending" && suggestion_->appPath == app.path) {
        suggestion_->status = "answered";
        suggestion_->removed = removed;
        suggestion_->deleted = contains(result.deleted, app.path);
        suggestion_->bytes = result.bytes;
        suggestion_->answeredAt = options_.now();
        // Must come before the reset, which destroys the record being stored.
        VantorStore::resolveUninstall(*suggestion_);
        suggestion_.reset();
    }
    publish();
    load(std::nullopt);
}

void UninstallModel::keepFailures(const std::vector<Uninstall::Failure>& failures) {
    const std::vector<Uninstall::Failure> added = UninstallLists::kept(failures);
    // The empty first argument means nothing is forgotten, only added. On success the returned
    // list replaces remaining_.
    if (std::optional<std::vector<Uninstall::Failure>> now = Uninstall::changeFailures({}, added)) {
        remaining_ = std::move(*now);
        return;
    }
    // Not saved: the window still shows what it holds.
    std::erase_if(remaining_, [&](const Uninstall::Failure& f) {
        // Matching by path keeps one row per file: with a and b shown and b and c added, the
        // result is a, b, c, where b carries its new reason.
        return std::any_of(added.begin(), added.end(), [&](const Uninstall::Failure& a) { return a.path == f.path; });
    });
    remaining_.insert(remaining_.end(), added.begin(), added.end());
}

void UninstallModel::retry() {
    // The background step tries this copy, and the same copy later tells which paths to forget.
    const std::vector<Uninstall::Failure> list = remaining_;
    const bool permanently = deleteNow_;
    retrying_ = true;
    message_.reset();
    publish();
    const QPointer<UninstallModel> self(this);
    inBackground([self, list, permanently, home = options_.home, roots = options_.roots, sources = options_.sources] {
        const Uninstall::Result result = Uninstall::retry(list, permanently, home, true, {}, roots, sources);
        postTo(self, [list, result](UninstallModel& m) {
            m.retrying_ = false;
            const std::vector<Uninstall::Failure> left = UninstallLists::kept(result.failures);
            // Forgets every path tried and adds back those that failed again, in one change: after
            // trying a, b and c with b failing, only b returns. If the change can't be saved, the
            // window shows `left` alone.
            m.remaining_ = Uninstall::changeFailures(pathsOf(list), left).value_or(left);
            // Failures of kind gone or refused were filtered out above, so a retry that meets only
            // those does not count as failed.
            m.failed_ = !left.empty();
            m.message_ = UninstallMessages::afterRetry(result.trashed.size(), result.bytes, left.size(), m.language_);
            m.resized();
        });
    });
}

void UninstallModel::declineSuggestion() {
    // An answered proposal is not stored or logged a second time.
    if (!suggestion_ || suggestion_->status != "pending") return;
    suggestion_->status = "answered";
    suggestion_->answeredAt = options_.now();
    VantorStore::resolveUninstall(*suggestion_);
    // Reads the proposal, so it has to stand before the reset.
    log("declined", 0, suggestion_->appName, suggestion_->reason);
    suggestion_.reset();
    publish();
}

void UninstallModel::dropFailures() {
    // The paths are collected before remaining_ is cleared, since they name what to forget.
    Uninstall::changeFailures(pathsOf(remaining_), {});
    remaining_.clear();
    message_.reset();
    resized();
}

void UninstallModel::preview(std::vector<Uninstall::App> apps, std::optional<Uninstall::App> selected,
                             std::vector<Uninstall::Leftover> leftovers, std::optional<UninstallSuggestion> suggestion) {
    // Fills the fields directly instead of going through select or load, which would start
    // background work. Using setApps still discards the old search.
    setApps(std::move(apps));
    selected_ = std::move(selected);
    leftovers_ = std::move(leftovers);
    suggestion_ = std::move(suggestion);
    // Reads the member, as the parameter has already been moved from.
    chosen_ = UninstallLists::initiallyChosen(leftovers_);
    publish();
}

void UninstallModel::previewFailures(std::vector<Uninstall::Failure> failures, std::optional<std::string> message) {
    remaining_ = std::move(failures);
    // Shows the message as a plain one, not as a failure.
    failed_ = false;
    message_ = std::move(message);
    publish();
}
