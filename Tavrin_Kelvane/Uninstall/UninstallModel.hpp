#pragma once
// The uninstaller window's state and work: the installed apps, the search, the chosen
// app's leftovers, quitting it, removing it with the chosen leftovers, the failures that
// earlier removals left and their retry, and the agent's proposal this opening answers.
//
// Everything is read and written on the GUI thread; listing, measuring, searching,
// waiting for quits, removing and retrying run off it on copies and hand their results
// back as queued calls (a call for a model that is gone is dropped). `changed` tells
// views after every change; `onChange` is called after changes that may alter the
// window's content size.

#include "Platform/Clock.hpp"
#include "Tavrin_Kelvane/Uninstall/NameSearch.hpp"
#include "VantorCore/Relocation/Uninstall.hpp"
#include "VantorCore/Relocation/UninstallSuggestion.hpp"
#include "VantorCore/Text/AppLanguage.hpp"

#include <QObject>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

class UninstallModel : public QObject {
    Q_OBJECT
public:
    struct Options {
        // The user's home and the folders apps are listed from.
        std::string home = Uninstall::home();
        std::vector<std::string> roots = Uninstall::roots();
        // The listing's other sources; the live system's by default.
        Uninstall::Sources sources;
        std::function<Date()> now;
        // The language of the messages; this process's by default.
        std::optional<AppLanguage> language;
        // Runs a step off the GUI thread; by default on the global thread pool.
        std::function<void(std::function<void()>)> background;
    };

    explicit UninstallModel(Options options, QObject* parent = nullptr);
    UninstallModel() : UninstallModel(Options{}) {}

    const std::vector<Uninstall::App>& apps() const { return apps_; }
    bool loading() const { return loading_; }
    const std::string& query() const { return query_; }
    void setQuery(std::string query);
    const std::optional<Uninstall::App>& selected() const { return selected_; }
    const std::vector<Uninstall::Leftover>& leftovers() const { return leftovers_; }
    const std::set<std::string>& chosen() const { return chosen_; }
    void setChosen(const std::string& path, bool on);
    bool findingLeftovers() const { return findingLeftovers_; }
    bool running() const { return running_; }
    const std::optional<std::string>& message() const { return message_; }
    bool failed() const { return failed_; }
    const std::optional<UninstallSuggestion>& suggestion() const { return suggestion_; }
    bool forceQuit() const { return forceQuit_; }
    void setForceQuit(bool on);
    const std::set<std::string>& quitting() const { return quitting_; }
    const std::vector<Uninstall::Failure>& remaining() const { return remaining_; }
    bool retrying() const { return retrying_; }
    // Kept in the user default "uninstallDeleteNow".
    bool deleteNow() const { return deleteNow_; }
    void setDeleteNow(bool on);
    // Kept in the user default "offerRetry" (true when absent or not a flag).
    bool offerRetry() const { return offerRetry_; }
    void setOfferRetry(bool on);
    AppLanguage language() const { return language_; }
    const std::string& home() const { return options_.home; }

    // The apps whose name holds the trimmed query (all for an empty one), in list order.
    std::vector<Uninstall::App> filtered() const;
    // The selected app's size and the chosen leftovers' sizes.
    std::int64_t selectedBytes() const;

    // One opening: the proposal it answers (none forgets one held), an app to select, and
    // whether it offers a retry of the saved failures.
    void begin(std::optional<UninstallSuggestion> suggestion, std::optional<std::string> path, bool retry);
    // Lists the apps again (first unmeasured, then measured and sorted) and selects the
    // one at `select` when it is listed.
    void load(std::optional<std::string> select);
    void select(const Uninstall::App& app);
    // Quits the app without removing it (SIGTERM, or SIGKILL when forced).
    void quit(const Uninstall::App& app, bool force);
    // Removes the selected app and the chosen leftovers.
    void uninstall();
    // Tries the remaining failures again.
    void retry();
    // Answers a pending proposal as refused and logs "declined".
    void declineSuggestion();
    // "Оставить как есть": forgets the failures this window shows; failures another
    // process saved meanwhile stay in the file.
    void dropFailures();

    // Demo data for renders: nothing is loaded, logged or saved.
    void preview(std::vector<Uninstall::App> apps, std::optional<Uninstall::App> selected,
                 std::vector<Uninstall::Leftover> leftovers, std::optional<UninstallSuggestion> suggestion);
    void previewFailures(std::vector<Uninstall::Failure> failures, std::optional<std::string> message);

    std::function<void()> onChange = [] {};

Q_SIGNALS:
    void changed();

private:
    // Runs `work` off the GUI thread; it hands its result back with postTo.
    void inBackground(std::function<void()> work);
    void publish() { Q_EMIT changed(); }
    void resized() {
        publish();
        if (onChange) onChange();
    }
    void keepFailures(const std::vector<Uninstall::Failure>& failures);
    void finishUninstall(const Uninstall::App& app, const Uninstall::Result& result);
    void log(const std::string& kind, std::int32_t pid, const std::string& name, const std::string& detail) const;

    Options options_;
    // The names of `apps_` prepared for searching, made on the first search after the
    // list changed.
    mutable std::optional<NameSearch> names_;
    void setApps(std::vector<Uninstall::App> apps);
    AppLanguage language_;
    std::vector<Uninstall::App> apps_;
    bool loading_ = false;
    std::string query_;
    std::optional<Uninstall::App> selected_;
    std::vector<Uninstall::Leftover> leftovers_;
    std::set<std::string> chosen_;
    bool findingLeftovers_ = false;
    bool running_ = false;
    std::optional<std::string> message_;
    bool failed_ = false;
    std::optional<UninstallSuggestion> suggestion_;
    bool forceQuit_ = false;
    std::set<std::string> quitting_;
    std::vector<Uninstall::Failure> remaining_;
    bool retrying_ = false;
    bool deleteNow_ = false;
    bool offerRetry_ = true;
};
