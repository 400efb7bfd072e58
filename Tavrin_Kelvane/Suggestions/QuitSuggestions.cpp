/*
 * Decides when the application proposes quitting apps, which suggestion is shown and what an
 * answer does. A proposal is first only stored; checkSuggestions() then takes the first pending
 * one that is not too old into suggestion_. Answers from the panel and the phone meet in
 * answerSuggestion(), which saves partial ones and hands over to finishSuggestion() once all items
 * are answered; that in turn looks for the next. Answers are recorded by item name, while the
 * hour's rest in dismissedUntil_ goes by bundle path.
 */
#include "Tavrin_Kelvane/Suggestions/QuitSuggestions.hpp"

#include "Platform/UserDefaults.hpp"
#include "Tavrin_Kelvane/Suggestions/SuggestionReason.hpp"
#include "VantorCore/Actions/QuitPlan.hpp"
#include "VantorCore/Queue/QueueGuardSettings.hpp"
#include "VantorCore/Store/ActionLog.hpp"
#include "VantorCore/Store/RequestFolders.hpp"

#include <algorithm>
#include <chrono>
#include <limits>

namespace {

constexpr double overloadedFor = 30;       // before the application proposes by itself
constexpr double betweenOwnProposals = 600;
constexpr double calmFor = 30;             // before its own proposal is taken back
constexpr double requestLifetime = 900;    // any suggestion, unanswered
constexpr double keptFor = 3600;           // a kept app is not proposed again
constexpr std::size_t mostItems = 4;
constexpr std::int64_t defaultLowDiskGB = 15;
constexpr std::int64_t gibibyte = std::int64_t(1) << 30;

Date after(Date date, double seconds) {
    return date + std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(seconds));
}

// The free space below which an overload may be the full disk's alone.
std::int64_t lowDiskThreshold() {
    std::optional<std::int64_t> gb;
    if (std::optional<UserDefaults> defaults = UserDefaults::open(QueueGuardSettings::suite))
        gb = defaults->integer("lowDiskGB");
    // Capped before the multiplication so that a huge setting cannot overflow: the cap is
    // 8589934591. An absent, zero or negative setting falls back to 15, which gives 16106127360
    // bytes.
    const std::int64_t chosen = gb && *gb > 0 ? std::min(*gb, std::numeric_limits<std::int64_t>::max() / gibibyte)
                                              : defaultLowDiskGB;
    return chosen * gibibyte;
}

}  // namespace

// quits is kept by reference and must outlive this object. now is called untested, so it gets a
// default; the other hooks may stay empty.
QuitSuggestions::QuitSuggestions(Hooks hooks, AppQuits& quits) : hooks_(std::move(hooks)), quits_(quits) {
    if (!hooks_.now) hooks_.now = [] { return Clock::now(); };
}

void QuitSuggestions::reloadActions() {
    if (hooks_.actionsChanged) hooks_.actionsChanged();
}

// Changes what is shown and nothing in the store, so callers save or resolve the suggestion
// themselves.
void QuitSuggestions::setShown(std::optional<QuitSuggestion> suggestion) {
    suggestion_ = std::move(suggestion);
    if (hooks_.suggestionChanged) hooks_.suggestionChanged();
}

void QuitSuggestions::hide() {
    if (hooks_.hidePanel) hooks_.hidePanel();
}

void QuitSuggestions::suggestQuitIfOverloaded(const VantorSnapshot& sample) {
    const Date now = hooks_.now();
    const Assessment& assessment = sample.assessment;
    bool diskAlone = false;
    if (assessment.level >= LoadLevel::overloaded) {
        const std::optional<SystemMetrics::Volume> boot = sample.metrics.bootVolume();
        // An unknown boot volume counts as unlimited space, so the disk is not blamed.
        const std::int64_t free = boot ? boot->freeBytes : std::numeric_limits<std::int64_t>::max();
        // Quitting apps helps little when just the disk is short. With the default threshold, 10
        // GiB free, usage 0.40 and normal pressure count as the disk alone; usage 0.85 or more
        // does not.
        diskAlone = free < lowDiskThreshold() && sample.metrics.cpu.usage < 0.85 &&
                    sample.metrics.memory.pressure == "normal";
    }
    if (assessment.level < LoadLevel::overloaded || diskAlone) {
        // A single sample like this starts the 30 seconds over. The returns further down leave the
        // count running, so a long overload can be proposed on as soon as they no longer apply.
        overloadedSince_.reset();
        return;
    }
    if (!overloadedSince_) overloadedSince_ = now;
    const double overloaded = Clock::secondsBetween(*overloadedSince_, now);
    if (overloaded < overloadedFor) return;
    if (lastAutoSuggestion_ && Clock::secondsBetween(*lastAutoSuggestion_, now) < betweenOwnProposals) return;
    // A suggestion waiting in the store blocks as well, so the application does not queue its own
    // behind an agent's.
    if (suggestion_ || !VantorStore::pendingSuggestions().empty()) return;

    std::vector<QuitSuggestion::Item> items;
    for (const AppGroup& app : assessment.quitCandidates) {
        auto until = dismissedUntil_.find(app.bundlePath);
        // The app stays left out up to and including the date itself. A past date needs no
        // removal, since it no longer matches.
        if (until != dismissedUntil_.end() && !(until->second < now)) continue;
        if (items.size() < mostItems)
            items.push_back({app.name, app.bundlePath, app.bundleID, app.mainPid, app.cpuPercent, app.memoryBytes});
    }
    if (items.empty()) return;
    // Set after the check for items, so a pass that found no app to propose does not start the 600
    // seconds of waiting.
    lastAutoSuggestion_ = now;
    QuitSuggestion suggestion =
        QuitSuggestion::make("vantor", suggestionReason(overloaded, assessment, Language::current()), std::move(items));
    // Taken from the hook's clock, because the age checks compare created with that same clock.
    suggestion.created = now;
    VantorStore::addSuggestion(suggestion);
}

void QuitSuggestions::expireAutoSuggestions(const VantorSnapshot& sample) {
    const Date now = hooks_.now();
    // Kept up to date before the return below, so calm is counted also while nothing is shown.
    if (sample.assessment.level < LoadLevel::overloaded) {
        if (!calmSince_) calmSince_ = now;
    } else {
        calmSince_.reset();
    }
    if (!suggestion_) return;
    const bool calmLongEnough = calmSince_ && Clock::secondsBetween(*calmSince_, now) >= calmFor;
    // Calm takes back just the application's own proposal, after 30 seconds; one from another
    // source stays until it is answered or more than 900 seconds old.
    const bool ownAndCalm = suggestion_->source == "vantor" && calmLongEnough;
    if (!ownAndCalm && !(Clock::secondsBetween(suggestion_->created, now) > requestLifetime)) return;
    QuitSuggestion expired = *suggestion_;
    expired.status = "expired";
    VantorStore::resolve(expired);
    setShown(std::nullopt);
    hide();
}

void QuitSuggestions::checkSuggestions() {
    // One suggestion at a time: the rest wait in the store until this one is finished or expired.
    if (suggestion_) return;
    const Date now = hooks_.now();
    for (QuitSuggestion& pending : VantorStore::pendingSuggestions()) {
        // A suggestion can grow too old while waiting behind another; it is resolved unseen and
        // the loop goes on to the next.
        if (Clock::secondsBetween(pending.created, now) > requestLifetime) {
            pending.status = "expired";
            VantorStore::resolve(pending);
            continue;
        }
        setShown(std::move(pending));
        if (hooks_.showPanel) hooks_.showPanel();
        if (hooks_.tink) hooks_.tink();
        return;
    }
}

void QuitSuggestions::applyRemoteAnswers() {
    const Date now = hooks_.now();
    for (const VantorStore::RemoteAnswer& answer : VantorStore::takeRemoteAnswers(now, VantorStore::remoteAnswersURL())) {
        // Read anew for each answer, since the one before may have finished the suggestion and
        // brought up the next. An answer to another suggestion is skipped.
        if (!suggestion_ || suggestion_->id != answer.id) continue;
        auto item = std::find_if(suggestion_->items.begin(), suggestion_->items.end(),
                                 [&](const QuitSuggestion::Item& i) { return i.bundlePath == answer.bundlePath; });
        // The first answer to an item stands. A second would add its name again, and the count in
        // answerSuggestion() would reach the number of items too early.
        if (item == suggestion_->items.end() || suggestion_->quits(item->name) ||
            suggestion_->keeps(item->name))
            continue;
        const QuitSuggestion::Item answered = *item;  // the suggestion may change below
        if (answer.quit) {
            acceptSuggestion(answered);
        } else {
            dismissedUntil_[answered.bundlePath] = after(now, keptFor);
            answerSuggestion(answered, false);
        }
    }
}

// The item counts as quit once the request is made, whether or not a process was reached; one that
// lingers shows up as an ignored quit in AppQuits. The reason is copied first and the answer comes
// last, because answering can finish the suggestion and replace it.
void QuitSuggestions::acceptSuggestion(const QuitSuggestion::Item& item) {
    const std::string detail = suggestion_ ? suggestion_->reason : std::string();
    const std::optional<AppProcesses::Process> asked =
        quits_.ask(item.name, item.bundlePath, item.bundleID, item.mainPid, false);
    VantorStore::log({hooks_.now(), "owner", "quit_app", item.mainPid, item.name, detail});
    reloadActions();
    const QuitPlan plan = QuitPlan::forBundle(item.bundlePath);
    if (plan == QuitPlan::terminateApp && asked) {
        quits_.watchQuit({item.name, item.bundlePath, item.bundleID, asked->pid, asked->startTicks, detail});
    } else if (plan == QuitPlan::shutDownSimulators) {
        quits_.shutDownSimulators(false, item.name);
    }
    answerSuggestion(item, true);
}

void QuitSuggestions::answerSuggestion(const QuitSuggestion::Item& item, bool quit) {
    if (!suggestion_) return;
    QuitSuggestion answered = *suggestion_;
    if (quit) {
        answered.quit.push_back(item.name);
    } else {
        answered.kept.push_back(item.name);
        // A quit is not logged here, as acceptSuggestion() has already done so and announced it;
        // that is also why just a kept item reloads the actions below.
        VantorStore::log({hooks_.now(), "owner", "declined", item.mainPid, item.name, answered.reason});
    }
    // Has to come before finishSuggestion(), which reads the answers from suggestion_.
    setShown(answered);
    // With three items, one quit and one kept make 2 < 3: the partial answer is saved and the
    // suggestion stays up. The third answer makes 3 and finishes it.
    if (answered.quit.size() + answered.kept.size() < answered.items.size()) {
        VantorStore::addSuggestion(answered);
        if (!quit) reloadActions();
    } else {
        finishSuggestion();
    }
}

void QuitSuggestions::keep(const QuitSuggestion::Item& item) {
    dismissedUntil_[item.bundlePath] = after(hooks_.now(), keptFor);
    answerSuggestion(item, false);
}

void QuitSuggestions::dismissSuggestion() {
    if (!suggestion_) return;
    const Date until = after(hooks_.now(), keptFor);
    QuitSuggestion dismissed = *suggestion_;
    for (const QuitSuggestion::Item& item : dismissed.items) {
        // Items already answered keep their answer, and a quit app gets no hour's rest from this.
        if (dismissed.quits(item.name) || dismissed.keeps(item.name)) continue;
        dismissed.kept.push_back(item.name);
        dismissedUntil_[item.bundlePath] = until;
    }
    // Assigned without setShown(), since finishSuggestion() announces the change when it clears
    // the suggestion.
    suggestion_ = std::move(dismissed);
    finishSuggestion();
}

void QuitSuggestions::finishSuggestion() {
    if (!suggestion_) return;
    QuitSuggestion finished = *suggestion_;
    finished.status = "answered";
    finished.answeredAt = hooks_.now();
    VantorStore::resolve(finished);
    // The suggestion must be cleared and the panel hidden before checkSuggestions(): that returns
    // at once while one is shown, and it may open the panel for the next, which a later hide()
    // would close again.
    setShown(std::nullopt);
    hide();
    reloadActions();
    checkSuggestions();
}
