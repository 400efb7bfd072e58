/*
 * Builds the floating panel with its view on the first show() and reuses both; each show() renews
 * the content, places the panel and raises it. Before the first show(), follow() and orderOut() do
 * nothing.
 */
#include "Tavrin_Kelvane/Suggestions/SuggestionPanelController.hpp"

#include "Tavrin_Kelvane/Windows/FloatingPanel.hpp"


#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace {

constexpr int edgeGap = 16;  // from the right edge of the free area
constexpr int topGap = 12;   // from its top


}  // namespace

SuggestionPanelController::SuggestionPanelController(SuggestionView::Source source) : source_(std::move(source)) {}

SuggestionPanelController::~SuggestionPanelController() = default;

void SuggestionPanelController::follow(bool suggestionChanged) {
    if (view_) view_->follow(suggestionChanged);
}

void SuggestionPanelController::show() {
    if (!panel_) {
        auto panel = std::make_unique<FloatingPanel>();
        // The panel is the view's Qt parent and owns it, so view_ is a plain pointer.
        view_ = new SuggestionView(source_, panel.get());
        panel->hold(view_);
        panel_ = std::move(panel);
    }
    // Comes before place(), which sizes the panel to the new content.
    view_->rebuild();
    place();
    panel_->show();
    panel_->raise();
}

void SuggestionPanelController::place() {
    panel_->adjustSize();
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect room = screen->availableGeometry();
    const int width = std::max(SuggestionView::width, panel_->frameGeometry().width());
    // In a free area 1920 wide starting at 0, a width of 400 puts the left edge at 1504.
    panel_->move(room.x() + room.width() - width - edgeGap, room.y() + topGap);
}

void SuggestionPanelController::orderOut() {
    if (panel_) panel_->hide();
}
