#pragma once
// The uninstaller window and its model, one for the life of the application: made on the
// first show, hidden (not destroyed) when closed, centred and raised by every show. A
// close while the application is not quitting answers a pending proposal as refused.

#include "Tavrin_Kelvane/Uninstall/UninstallModel.hpp"
#include "Tavrin_Kelvane/Uninstall/UninstallWidgets.hpp"
#include "Tavrin_Kelvane/Windows/WindowFitter.hpp"

#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>
#include <string>

class QWidget;
class UninstallView;

class UninstallWindowController : public QObject {
public:
    explicit UninstallWindowController(UninstallModel::Options options = {}, UninstallWidgets::Hooks hooks = {},
                                       QObject* parent = nullptr);
    ~UninstallWindowController() override;

    UninstallModel& model() { return *model_; }
    // The window, once shown.
    QWidget* window() const { return window_; }
    UninstallView* view() const { return view_; }
    bool visible() const;

    // Opens the window for one proposal, one app, or a retry of the saved failures.
    void show(std::optional<UninstallSuggestion> suggestion, std::optional<std::string> path, bool retry);
    // Fits the window to its content again (until the owner resizes it).
    void refit();
    // The application is quitting: a close from now on answers nothing.
    void setTerminating() { terminating_ = true; }
    bool terminating() const { return terminating_; }

    // The window's close: refuses a pending proposal unless quitting.
    void windowWillClose();

private:
    std::unique_ptr<UninstallModel> model_;
    UninstallWidgets::Hooks hooks_;
    QPointer<QWidget> window_;
    UninstallView* view_ = nullptr;
    WindowFitter fitter_;
    bool terminating_ = false;
};
