#pragma once
// The owner's side of quit suggestions: the application proposes quitting heavy apps
// itself once the machine has been overloaded for a while, shows one pending suggestion
// at a time (agents' and its own, oldest first), expires stale ones, and applies the
// owner's answers given in the panel or on the paired phone: quitting the app, or
// keeping it and not proposing it again for an hour. Everything is recorded in the
// suggestion's file and in the action log. GUI thread only.

#include "Platform/Clock.hpp"
#include "Tavrin_Kelvane/Suggestions/AppQuits.hpp"
#include "VantorCore/Snapshot/VantorSnapshot.hpp"
#include "VantorCore/Store/QuitSuggestion.hpp"

#include <functional>
#include <map>
#include <optional>
#include <string>

class QuitSuggestions {
public:
    struct Hooks {
        std::function<Date()> now;
        std::function<void()> suggestionChanged;  // suggestion() changed
        std::function<void()> actionsChanged;     // the action log has new lines
        std::function<void()> showPanel;          // a suggestion became the shown one
        std::function<void()> hidePanel;          // none is shown any more
        std::function<void()> tink;               // the sound of a new suggestion
    };

    QuitSuggestions(Hooks hooks, AppQuits& quits);

    const std::optional<QuitSuggestion>& suggestion() const { return suggestion_; }
    // Apps not to be proposed again before the date, by bundle path.
    std::map<std::string, Date>& dismissedUntil() { return dismissedUntil_; }

    // The four steps of every published sample, in this order.
    void suggestQuitIfOverloaded(const VantorSnapshot& sample);
    void expireAutoSuggestions(const VantorSnapshot& sample);
    void checkSuggestions();
    void applyRemoteAnswers();

    // The owner's answers about one item of the shown suggestion.
    void acceptSuggestion(const QuitSuggestion::Item& item);
    void answerSuggestion(const QuitSuggestion::Item& item, bool quit);
    // Keeps the app and leaves it out of proposals for an hour (the panel's keep button).
    void keep(const QuitSuggestion::Item& item);
    // Closes the shown suggestion, keeping every app not yet answered.
    void dismissSuggestion();
    // Shows `suggestion` for a picture (none: no suggestion): nothing is read, recorded,
    // sounded or answered.
    void preview(std::optional<QuitSuggestion> suggestion) { setShown(std::move(suggestion)); }

private:
    void finishSuggestion();
    void hide();
    void setShown(std::optional<QuitSuggestion> suggestion);
    void reloadActions();

    Hooks hooks_;
    AppQuits& quits_;
    std::optional<QuitSuggestion> suggestion_;
    std::optional<Date> overloadedSince_;
    std::optional<Date> calmSince_;
    std::optional<Date> lastAutoSuggestion_;  // absent: never
    std::map<std::string, Date> dismissedUntil_;
};
