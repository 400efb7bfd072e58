/*
 * Builds the window lazily, wires the model's change callback to a rebuild and refit, and watches
 * the window for its close event. The model is made in the constructor and outlives the window,
 * because the view keeps a reference to it. Later shows reuse the same window and view and only
 * reset the model's state.
 */
#include "Tavrin_Kelvane/Move/MoveWindowController.hpp"

#include "Tavrin_Kelvane/Windows/ShowCentred.hpp"

#include "Tavrin_Kelvane/Move/MoveStrings.hpp"
#include "Tavrin_Kelvane/Move/MoveView.hpp"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

namespace moveWindowController {
namespace {

constexpr int contentWidth = 500;
constexpr int contentHeight = 360;

}  // namespace
}  // namespace moveWindowController

MoveWindowController::MoveWindowController(MoveModel::Options options, QObject* parent)
    : QObject(parent), model_(std::make_unique<MoveModel>(std::move(options))) {}

MoveWindowController::~MoveWindowController() {
    if (window_) {
        // The filter goes first so that deletion sends no events here, and the window goes before
        // model_, which its view refers to.
        window_->removeEventFilter(this);
        delete window_.data();
    }
}

bool MoveWindowController::isVisible() const { return window_ && window_->isVisible(); }

void MoveWindowController::show(std::optional<Relocation::Suggestion> suggestion) {
    if (!window_) {
        auto* window = new QWidget(nullptr, Qt::Window);
        window->setWindowTitle(QString::fromStdString(MoveStrings::localized("Перенести на внешний диск", model_->language())));
        window->resize(moveWindowController::contentWidth, moveWindowController::contentHeight);
        if (model_->language() == AppLanguage::he) window->setLayoutDirection(Qt::RightToLeft);
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        // The view's callback holds a guarded pointer, so calling it after the window is gone does
        // nothing.
        QPointer<QWidget> closing(window);
        view_ = new MoveView(*model_, [closing] {
            if (closing) closing->close();
        }, window);
        layout->addWidget(view_);
        window->installEventFilter(this);
        window_ = window;
        QPointer<MoveWindowController> self(this);
        model_->setOnChange([self] {
            if (self) self->refit();
        });
    }
    // The order matters: the model takes its new state, the view is rebuilt from it, and only then
    // is the window measured and centred.
    model_->setSuggestion(std::move(suggestion));
    model_->setMessage(std::nullopt);
    model_->refresh();
    view_->rebuildNow();
    fitter_.fitFixed(window_);
    showCentred(*window_);
}

void MoveWindowController::refit() {
    if (!window_) return;
    view_->rebuildNow();
    fitter_.fitFixed(window_);
}

bool MoveWindowController::eventFilter(QObject* watched, QEvent* event) {
    // The close is only observed; the event goes on to the window as usual.
    if (watched == window_ && event->type() == QEvent::Close) windowWillClose();
    return QObject::eventFilter(watched, event);
}

void MoveWindowController::windowWillClose() {
    if (!terminating) model_->decline();
}
