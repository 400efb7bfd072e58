#pragma once
// The cleanup window, one for the application's life. Made at the first show and kept:
// closing only hides it. A show puts the proposal in (or none), clears the last result,
// measures again, fits the window to its content, centres it and brings it forward.
// Closing answers a pending proposal without cleaning, unless the application is
// quitting, when a pending proposal stays pending for the next start.

#include "Tavrin_Kelvane/Cleanup/CleanupModel.hpp"
#include "Tavrin_Kelvane/Windows/WindowFitter.hpp"

#include <functional>
#include <memory>
#include <optional>

class QWidget;

class CleanupWindowController {
public:
    explicit CleanupWindowController(CleanupModel::Backend backend = {});
    ~CleanupWindowController();
    CleanupWindowController(const CleanupWindowController&) = delete;
    CleanupWindowController& operator=(const CleanupWindowController&) = delete;

    void show(std::optional<CleanupSuggestion> suggestion);
    // Fits the window to its content until the owner resizes it.
    void refit();
    // The window is closing (by its close button, "Готово" or the application).
    void windowWillClose();

    CleanupModel& model() { return *model_; }
    // The window once made (visible or not).
    QWidget* window() const { return window_.get(); }
    bool visible() const;

    // Set when the application is about to quit.
    void setTerminating(bool terminating) { terminating_ = terminating; }
    bool terminating() const { return terminating_; }
    // Opens the main window at its uninstaller.
    void setOpenUninstall(std::function<void()> open) { openUninstall_ = std::move(open); }

private:
    std::unique_ptr<CleanupModel> model_;
    std::unique_ptr<QWidget> window_;
    bool terminating_ = false;
    std::function<void()> openUninstall_;
    WindowFitter fitter_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
