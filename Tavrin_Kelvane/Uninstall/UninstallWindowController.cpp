/*
 * Builds the uninstaller window around one model and keeps the two in step. Each show creates the
 * window if there is none, hands the request to the model, then fits and centres the window. Model
 * changes come back through onChange and fit it again, while an accepted close goes from the
 * window to the controller, which declines the pending suggestion unless the application is
 * quitting.
 */
#include "Tavrin_Kelvane/Uninstall/UninstallWindowController.hpp"

#include "Tavrin_Kelvane/Windows/ShowCentred.hpp"

#include "Tavrin_Kelvane/Uninstall/UninstallTexts.hpp"
#include "Tavrin_Kelvane/Uninstall/UninstallView.hpp"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

namespace uninstallWindowController {
namespace {

// The window: tells its controller when it closes.
class Window : public QWidget {
public:
    explicit Window(UninstallWindowController& owner) : owner_(owner) {
        setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint);
    }

protected:
    void closeEvent(QCloseEvent* event) override {
        QWidget::closeEvent(event);
        // An ignored close event leaves the window open, so nothing may be declined for it.
        if (event->isAccepted()) owner_.windowWillClose();
    }

private:
    UninstallWindowController& owner_;
};

}  // namespace
}  // namespace uninstallWindowController

using namespace uninstallWindowController;

UninstallWindowController::UninstallWindowController(UninstallModel::Options options, UninstallWidgets::Hooks hooks,
                                                     QObject* parent)
    : QObject(parent), model_(std::make_unique<UninstallModel>(std::move(options))), hooks_(std::move(hooks)) {}

// The window has no parent widget, so it is deleted here, while model_ still exists: the view
// inside holds a reference to that model.
UninstallWindowController::~UninstallWindowController() { delete window_.data(); }

bool UninstallWindowController::visible() const { return window_ && window_->isVisible(); }

void UninstallWindowController::show(std::optional<UninstallSuggestion> suggestion, std::optional<std::string> path,
                                     bool retry) {
    if (!window_) {
        auto* window = new Window(*this);
        window->setWindowTitle(QString::fromStdString(UninstallTexts::text("Удалить программу", model_->language())));
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        // The view keeps this callback, so it holds a guarded pointer and does nothing once the
        // window is gone.
        QPointer<QWidget> shown(window);
        view_ = new UninstallView(
            *model_,
            [shown] {
                if (shown) shown->close();
            },
            hooks_, window);
        layout->addWidget(view_);
        window->resize(560, 560);
        window_ = window;
        QPointer<UninstallWindowController> self(this);
        // Set before begin, so a change reported while the request is being taken in already
        // reaches refit.
        model_->onChange = [self] {
            if (self) self->refit();
        };
    }
    model_->begin(std::move(suggestion), std::move(path), retry);
    refit();
    showCentred(*window_);
}

void UninstallWindowController::refit() {
    if (window_) fitter_.fit(window_);
}

void UninstallWindowController::windowWillClose() {
    if (!terminating_) model_->declineSuggestion();
}
