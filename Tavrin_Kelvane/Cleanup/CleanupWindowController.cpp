/*
 * Makes the window at the first show and ties it to the model and the view. A show hands the
 * proposal to the model and starts a measurement, whose end comes back through the model's
 * callback to refit(). "Готово" goes from the view to window_->close(), then through closeEvent()
 * to windowWillClose(), which has the model answer the proposal. The callbacks wired here first
 * check a token that the destructor drops before the window.
 */
#include "Tavrin_Kelvane/Cleanup/CleanupWindowController.hpp"

#include "Tavrin_Kelvane/Windows/ShowCentred.hpp"

#include "Tavrin_Kelvane/Cleanup/CleanupView.hpp"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

namespace CleanupWindowControllerFile {

// The window tells its controller when it closes.
class CleanupWindow : public QWidget {
public:
    explicit CleanupWindow(std::function<void()> closing) : closing_(std::move(closing)) {}

protected:
    void closeEvent(QCloseEvent* event) override {
        // Closing a window that is already hidden is not reported, so one closing does not count
        // twice.
        if (isVisible() && closing_) closing_();
        QWidget::closeEvent(event);
    }

private:
    std::function<void()> closing_;
};

}  // namespace CleanupWindowControllerFile


CleanupWindowController::CleanupWindowController(CleanupModel::Backend backend)
    : model_(std::make_unique<CleanupModel>(std::move(backend))) {}

CleanupWindowController::~CleanupWindowController() {
    // Late calls from the window find the controller gone.
    alive_.reset();
    window_.reset();
}

bool CleanupWindowController::visible() const { return window_ && window_->isVisible(); }

void CleanupWindowController::show(std::optional<CleanupSuggestion> suggestion) {
    if (!window_) {
        // Weak, because a shared copy held by the callbacks would keep the token alive past the
        // controller.
        std::weak_ptr<int> alive = alive_;
        auto window = std::make_unique<CleanupWindowControllerFile::CleanupWindow>([this, alive] {
            if (alive.lock()) windowWillClose();
        });
        window->setWindowTitle(QStringLiteral("Очистка"));
        window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                               Qt::WindowMaximizeButtonHint);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        auto* view = new CleanupView(
            *model_,
            [this, alive] {
                if (alive.lock() && window_) window_->close();
            },
            [this, alive] {
                if (alive.lock() && openUninstall_) openUninstall_();
            },
            Language::current(), window.get());
        layout->addWidget(view);
        window->setMinimumSize(view->minimumSizeHint());
        // The height of 300 is only a start; refit() follows in the same show.
        window->resize(CleanupView::width, 300);
        model_->setOnChange([this, alive] {
            if (alive.lock()) refit();
        });
        window_ = std::move(window);
    }
    model_->setSuggestion(std::move(suggestion));
    model_->clearResult();
    model_->measure();
    // measure() has only started its work, so this fits the content as it stands; the model's
    // callback fits it again once the sizes are in.
    refit();
    showCentred(*window_);
}

void CleanupWindowController::refit() {
    if (window_) {
        // The layout takes in what the model just changed before the window is measured.
        if (window_->layout()) window_->layout()->activate();
        fitter_.fit(window_.get());
    }
}

void CleanupWindowController::windowWillClose() {
    // Returning here leaves the proposal unanswered, so setTerminating(true) must come before the
    // windows are closed on quitting.
    if (terminating_) return;
    model_->answerSuggestion();
}
