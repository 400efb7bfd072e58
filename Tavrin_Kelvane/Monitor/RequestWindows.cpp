/*
 * Each bundle holds lambdas over a reference to its window controller, so a check reads the
 * window's state at the moment it is asked, not a copy taken when the bundle was built. The sound
 * sink is moved in as the last member.
 */
#include "Tavrin_Kelvane/Monitor/RequestWindows.hpp"

#include "Tavrin_Kelvane/Cleanup/CleanupWindowController.hpp"
#include "Tavrin_Kelvane/Move/MoveWindowController.hpp"
#include "Tavrin_Kelvane/Uninstall/UninstallWindowController.hpp"

AgentRequests::CleanupWindow requestWindow(CleanupWindowController& window, std::shared_ptr<SoundSink> sound) {
    return {[&window] { return window.visible(); }, [&window] { return window.model().suggestion(); },
            [&window](const CleanupSuggestion& suggestion) { window.show(suggestion); }, std::move(sound)};
}

AgentRequests::MoveWindow requestWindow(MoveWindowController& window, std::shared_ptr<SoundSink> sound) {
    // Visibility alone is not enough here: a move window that is open without a pending suggestion
    // reports false.
    return {[&window] { return window.isVisible() && window.model().hasPendingSuggestion(); },
            [&window](Relocation::Suggestion suggestion) { window.show(std::move(suggestion)); }, std::move(sound)};
}

AgentRequests::UninstallWindow requestWindow(UninstallWindowController& window, std::shared_ptr<SoundSink> sound) {
    return {[&window] { return window.visible(); }, [&window] { return window.model().suggestion(); },
            [&window] { return window.model().offerRetry(); },
            [&window](std::optional<UninstallSuggestion> suggestion, bool retry) {
                // The suggestion may be empty, and the retry flag is passed to the window
                // unchanged.
                window.show(std::move(suggestion), std::nullopt, retry);
            },
            std::move(sound)};
}
