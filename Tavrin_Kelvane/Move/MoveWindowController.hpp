#pragma once
// The move window's owner, one for the application's life: it makes the window on the
// first show, shows an agent's proposal in it, fits the window to its content after
// each refresh, and declines a pending proposal when the owner closes the window (not
// when the application is quitting, so the proposal stays pending).

#include "Tavrin_Kelvane/Move/MoveModel.hpp"
#include "Tavrin_Kelvane/Windows/WindowFitter.hpp"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class MoveView;

class MoveWindowController : public QObject {
public:
    explicit MoveWindowController(MoveModel::Options options = {}, QObject* parent = nullptr);
    ~MoveWindowController() override;

    // Makes the window on the first call; shows `suggestion` (none is allowed), clears
    // the message, refreshes, fits, centres and raises the window.
    void show(std::optional<Relocation::Suggestion> suggestion);
    // Fits the window to its content again, unless the owner resized it.
    void refit();

    MoveModel& model() { return *model_; }
    const MoveModel& model() const { return *model_; }
    // The window, once made; hidden, not destroyed, when closed.
    QWidget* window() const { return window_.data(); }
    MoveView* view() const { return view_; }
    bool isVisible() const;
    // The application is quitting: closing answers nothing from now on.
    bool terminating = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void windowWillClose();

    std::unique_ptr<MoveModel> model_;
    QPointer<QWidget> window_;
    MoveView* view_ = nullptr;
    WindowFitter fitter_;
};
